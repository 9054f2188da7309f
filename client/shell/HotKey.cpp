#include "client/shell/HotKey.h"

#include "client/app/FrameEvent.h"
#include "client/shell/PortalShortcut.h"

#include <QDBusConnection>
#include <QSocketNotifier>

CHotKey::CHotKey(QObject* frame) : QObject(frame), m_frame(frame) {}

CHotKey::~CHotKey() = default;

bool CHotKey::WaylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool CHotKey::Register()
{
    Unregister();
    // Without a bus address libdbus would start a bus of its own; a desktop session has one.
    if (WaylandSession() && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        CPortalShortcut::Available(QDBusConnection::sessionBus())) {
        m_portal = std::make_unique<CPortalShortcut>(m_frame, QDBusConnection::sessionBus());
        // Refused by the portal or the user: the X grab, which works while we have the focus.
        m_portal->SetOnFailed([this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_portal.reset();
                    grab();
                },
                Qt::QueuedConnection);
        });
        if (m_portal->Start())
            return true;
        m_portal.reset();
    }
    return grab();
}

bool CHotKey::grab()
{
    if (!m_key.Grab(GlobalHotKey::kKeysymF10, GlobalHotKey::kAlt))
        return false;
    // Whatever arrived while the grabs were checked came before the key was ours.
    m_key.TakePresses();
    m_notifier = std::make_unique<QSocketNotifier>(m_key.Fd(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { takePresses(); });
    return true;
}

void CHotKey::Unregister()
{
    m_notifier.reset();
    m_key.Ungrab();
    m_portal.reset();
}

void CHotKey::takePresses()
{
    for (int n = m_key.TakePresses(); n > 0; --n)
        PostFrameMessage(m_frame, FrameMessage::HotKey, FrameMessage::HotKey);
}
