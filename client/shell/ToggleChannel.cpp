/*
 * Carries one-line requests from a second start of the client to the running one over a local
 * socket. The sender connects, writes toggle or show and waits for ok. The listener answers a
 * toggle by posting the hot-key message and a show by posting the show-main-panel command to the
 * frame, replies ok, then hangs up. Both sides give up after their timeouts.
 */
#include "client/shell/ToggleChannel.h"

#include "client/app/FrameEvent.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace {

const QByteArray kRequest = QByteArrayLiteral("toggle\n");
// A second start asks for the main panel.
const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
// A connection that has not sent its request by then is dropped.
const int kRequestTimeoutMs = 2000;

} // namespace

QString CToggleChannel::SocketPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    // A runtime folder /run/user/1000 gives /run/user/1000/MERIDEX.toggle.
    return folder + QStringLiteral("/MERIDEX.toggle");
}

bool CToggleChannel::SendToggle(const QString& path, int timeoutMs)
{
    return send(path, kRequest, timeoutMs);
}

bool CToggleChannel::SendShow(const QString& path, int timeoutMs)
{
    return send(path, kShowRequest, timeoutMs);
}

bool CToggleChannel::send(const QString& path, const QByteArray& request, int timeoutMs)
{
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    // Reads until the three answer bytes are in; each wait may take up to timeoutMs, and only an
    // exact ok\n counts as taken.
    while (answer.size() < kAnswer.size() && socket.waitForReadyRead(timeoutMs))
        answer += socket.read(kAnswer.size() - answer.size());
    return answer == kAnswer;
}

CToggleChannel::CToggleChannel(QObject* frame) : QObject(frame), m_frame(frame) {}

CToggleChannel::~CToggleChannel()
{
    if (m_server)
        m_server->close(); // also removes the socket file
}

bool CToggleChannel::Listen(const QString& path)
{
    if (path.isEmpty())
        return false;
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The stale socket file is removed first; otherwise listen would fail on the existing path.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        m_server.reset();
        return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] { serve(); });
    return true;
}

void CToggleChannel::serve()
{
    // Takes every connection waiting, since one newConnection signal may stand for several.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QLocalSocket> guard(socket);
        // The timer is tied to the socket, and the guard checks once more that it still exists
        // before abort drops a peer that never finished its request.
        QTimer::singleShot(kRequestTimeoutMs, socket, [guard] {
            if (guard)
                guard->abort();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the two requests are understood; anything longer or different is dropped.
            const QByteArray got = socket->peek(kRequest.size() + 1);
            if ((got.size() < kRequest.size() && kRequest.startsWith(got)) ||
                (got.size() < kShowRequest.size() && kShowRequest.startsWith(got)))
                return; // the rest is still on its way
            socket->readAll();
            if (got == kRequest)
                PostFrameMessage(m_frame, FrameMessage::HotKey, FrameMessage::HotKey);
            else if (got == kShowRequest)
                PostCommand(m_frame, Command::ShowMainPanel);
            if (got == kRequest || got == kShowRequest) {
                socket->write(kAnswer);
                socket->flush();
            }
            // Disconnecting fires disconnected, which deletes the socket through deleteLater.
            socket->disconnectFromServer();
        });
    }
}
