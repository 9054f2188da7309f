#include "client/app/AppMessageBox.h"

#include "client/app/BoxPlacement.h"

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

int ShowMessageBox(QWidget* owner, const MessageBoxRequest& request)
{
    if (g_closed)
        return kBoxCancel;
    if (answerer())
        return answerer()(request);
    const bool okCancel = request.buttons == MessageBoxRequest::Buttons::OkCancel;
    QPointer<QMessageBox> box = new QMessageBox(
        qtIcon(request.icon),
        request.caption.isEmpty() ? QCoreApplication::applicationName() : request.caption,
        request.text, okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    UseChineseButtons(box);
    PlaceOverOwner(box, owner);
    const int answer = box->exec();
    // The exit sequence may have ended every event loop while the box was open.
    if (!box)
        return kBoxCancel;
    delete box.data();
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
