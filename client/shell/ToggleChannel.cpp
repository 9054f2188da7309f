#include "client/shell/ToggleChannel.h"

#include "client/app/FrameEvent.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace {

const QByteArray kRequest = QByteArrayLiteral("toggle\n");
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
// A connection that has not sent its request by then is dropped.
const int kRequestTimeoutMs = 2000;

} // namespace

QString CToggleChannel::SocketPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/MERIDEX.toggle");
}

bool CToggleChannel::SendToggle(const QString& path, int timeoutMs)
{
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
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
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QLocalSocket> guard(socket);
        QTimer::singleShot(kRequestTimeoutMs, socket, [guard] {
            if (guard)
                guard->abort();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the one request is understood; anything longer or different is dropped.
            const QByteArray got = socket->peek(kRequest.size() + 1);
            if (got.size() < kRequest.size() && kRequest.startsWith(got))
                return; // the rest is still on its way
            socket->readAll();
            if (got == kRequest) {
                PostFrameMessage(m_frame, FrameMessage::HotKey, FrameMessage::HotKey);
                socket->write(kAnswer);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}
