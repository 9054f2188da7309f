/*
 * Shows the client's modal message boxes, unless a test answerer is set or the exit flag says no
 * more boxes may appear; both states are process-wide. ShowMessageBox first asks
 * AnsweredWithoutBox, then builds the box with NewMessageBox and runs it with exec, mapping the
 * result to kBoxOk or kBoxCancel.
 */
#include "client/app/AppMessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>

namespace {

std::function<int(const MessageBoxRequest&)>& answerer()
{
    static std::function<int(const MessageBoxRequest&)> f;
    return f;
}

bool g_closed = false;

QMessageBox::Icon qtIcon(MessageBoxRequest::Icon icon)
{
    switch (icon) {
    case MessageBoxRequest::Icon::None:
        return QMessageBox::NoIcon;
    case MessageBoxRequest::Icon::Information:
        return QMessageBox::Information;
    case MessageBoxRequest::Icon::Warning:
        return QMessageBox::Warning;
    case MessageBoxRequest::Icon::Error:
        return QMessageBox::Critical;
    case MessageBoxRequest::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

// The exit flag is checked first, so once set even a test answerer is not consulted.
bool AnsweredWithoutBox(const MessageBoxRequest& request, int& answer)
{
    if (g_closed) {
        answer = kBoxCancel;
        return true;
    }
    if (answerer()) {
        answer = answerer()(request);
        return true;
    }
    return false;
}

QMessageBox* NewMessageBox(QWidget* owner, const MessageBoxRequest& request)
{
    const bool okCancel = request.buttons == MessageBoxRequest::Buttons::OkCancel;
    // `owner` becomes the box's parent; an empty caption falls back to the application name.
    return new QMessageBox(
        qtIcon(request.icon),
        request.caption.isEmpty() ? QCoreApplication::applicationName() : request.caption,
        request.text, okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, owner);
}

int ShowMessageBox(QWidget* owner, const MessageBoxRequest& request)
{
    int early = kBoxCancel;
    if (AnsweredWithoutBox(request, early))
        return early;
    QPointer<QMessageBox> box = NewMessageBox(owner, request);
    // Auto-deletion is off so the box outlives exec; the QPointer turns null if it is destroyed
    // some other way meanwhile.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    const int answer = box->exec();
    // The exit sequence may have ended every event loop while the box was open.
    if (!box)
        return kBoxCancel;
    delete box.data();
    // A box left while the exit sequence began answers Cancel even if OK was pressed.
    if (g_closed)
        return kBoxCancel;
    return answer == QMessageBox::Ok ? kBoxOk : kBoxCancel;
}

void SetMessageBoxAnswerer(std::function<int(const MessageBoxRequest&)> f)
{
    answerer() = std::move(f);
}

void SetMessageBoxesClosed(bool closed)
{
    g_closed = closed;
}
