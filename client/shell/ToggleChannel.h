#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// `MERIDEX --toggle`: a second start asks the running client to act as if the boss key was
// pressed, for desktops where the key cannot be grabbed (a desktop's own binding of Alt+F10,
// a Wayland session). The request travels over a local socket in the user's runtime folder,
// which only the same user can open.
class CToggleChannel : public QObject
{
public:
    // The socket in the runtime folder ($XDG_RUNTIME_DIR, or the folder Qt makes for the
    // user); empty when there is none.
    static QString SocketPath();
    // The client side: true when a running client took the request within `timeoutMs`.
    static bool SendToggle(const QString& path, int timeoutMs = 2000);
    // A second start: asks the running client to show its main panel.
    static bool SendShow(const QString& path, int timeoutMs = 2000);

    // Requests are posted to `frame` as the hot-key message.
    explicit CToggleChannel(QObject* frame);
    ~CToggleChannel() override;

    // Starts listening; a socket left behind by an ended client is replaced. Call only once no
    // other client of the user runs.
    bool Listen(const QString& path);

private:
    static bool send(const QString& path, const QByteArray& request, int timeoutMs);
    void serve();

    QObject* m_frame;
    std::unique_ptr<QLocalServer> m_server;
};
