#include "client/app/MessageBoxQueue.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <deque>

namespace {

struct WaitingBox
{
    QPointer<QWidget> owner;
    bool owned = false;
    MessageBoxRequest request;
};

struct BoxQueue
{
    std::deque<WaitingBox> waiting;
    QPointer<QMessageBox> open;
};

BoxQueue& queue()
{
    static BoxQueue q;
    return q;
}

void showNext()
{
    BoxQueue& q = queue();
    if (q.open)
        return;
    while (!q.waiting.empty()) {
        WaitingBox next = std::move(q.waiting.front());
        q.waiting.pop_front();
        int answer = 0;
        if (AnsweredWithoutBox(next.request, answer))
            continue;
        if (next.owned && !next.owner)
            continue;
        QMessageBox* box = NewMessageBox(next.owner, next.request);
        box->setAttribute(Qt::WA_DeleteOnClose, true);
        if (next.owner)
            box->setWindowModality(Qt::WindowModal);
        // Opened from the event loop, never from inside whoever asked for the box.
        QObject::connect(box, &QObject::destroyed, [] { QTimer::singleShot(0, showNext); });
        q.open = box;
        box->show();
        return;
    }
}

} // namespace

void PostMessageBox(QWidget* owner, const MessageBoxRequest& request)
{
    int answer = 0;
    if (AnsweredWithoutBox(request, answer))
        return;
    BoxQueue& q = queue();
    // A page that repeats a call thousands of times must not leave as many boxes to click
    // away: the same box already waiting to be shown stands for this one.
    for (const WaitingBox& w : q.waiting)
        if (w.owner == owner && w.request.text == request.text &&
            w.request.caption == request.caption && w.request.buttons == request.buttons)
            return;
    q.waiting.push_back(WaitingBox{owner, owner != nullptr, request});
    if (!q.open)
        QTimer::singleShot(0, showNext);
}
