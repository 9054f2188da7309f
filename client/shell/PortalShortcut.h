#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

class QDBusMessage;

// The boss key through the desktop's GlobalShortcuts portal. In a Wayland session an X grab
// only sees keys while one of our windows has the focus; the portal lets the compositor
// deliver the key whatever has the focus (the user confirms the binding once). Each
// activation is posted to `frame` as the hot-key message.
class CPortalShortcut : public QObject
{
    Q_OBJECT // QtDBus connects signals of the bus to slots by name

        public : static constexpr const char* kShortcutId = "boss-key";
    // In the portal's trigger notation.
    static constexpr const char* kPreferredTrigger = "ALT+F10";

    // `frame` receives the presses; the owner keeps this object.
    CPortalShortcut(QObject* frame, QDBusConnection bus);
    ~CPortalShortcut() override;

    // Whether the bus offers the portal with its GlobalShortcuts interface.
    static bool Available(QDBusConnection bus);

    // Creates the portal session and asks for the binding; the answers arrive later. False
    // when the portal refused the first call.
    bool Start();
    // Closes the session; the binding ends with it.
    void Stop();

    enum class State
    {
        Idle,
        CreatingSession,
        Binding,
        Bound,
        Failed
    };
    State state() const { return m_state; }
    const QString& sessionHandle() const { return m_session; }
    // Called when the portal or the user refused the binding (from a slot of this object:
    // the owner must not destroy it there).
    void SetOnFailed(std::function<void()> onFailed) { m_onFailed = std::move(onFailed); }

private:
    // Calls `method` with `args`, whose last is the options map that gets the handle token;
    // `onResponse` receives the Request's Response.
    bool request(const QString& method, QList<QVariant> args,
                 void (CPortalShortcut::*onResponse)(uint, const QVariantMap&));
    QString requestPath(const QString& token) const;
    QString nextToken();
    void sessionCreated(uint response, const QVariantMap& results);
    void shortcutsBound(uint response, const QVariantMap& results);
    void fail();

private Q_SLOTS:
    void onResponse(const QDBusMessage& message);
    void onActivated(const QDBusMessage& message);

private:
    QObject* m_frame;
    QDBusConnection m_bus;
    State m_state = State::Idle;
    QString m_session;
    QString m_pendingPath;
    void (CPortalShortcut::*m_pending)(uint, const QVariantMap&) = nullptr;
    int m_tokens = 0;
    std::function<void()> m_onFailed;
};
