#include "client/shell/Trayicon.h"

#include "client/app/FrameEvent.h"
#include "controls/SkinImage.h"
#include "platform/tray/XEmbedTray.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <chrono>

namespace {

const int kImageSize = 16;

std::uint32_t steadyMilliseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The same test Qt makes for its StatusNotifierItem icon: the watcher runs and a host has
// registered with it.
bool statusNotifierHostRegistered()
{
    // Without a session bus libdbus would launch one through a forked helper, every second;
    // a desktop with such a tray host always has its bus address set.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.interface()->isServiceRegistered(service))
        return false;
    // Asked every second on the UI thread: one property call with a short bound, not an
    // interface object that introspects the watcher each time.
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << service << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 250);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

} // namespace

CTrayIcon::CTrayIcon(QObject* frame, const FrameSwitches& switches,
                     const std::string& programFolder)
    : QObject(frame), m_frame(frame), m_switches(switches),
      m_folder(QString::fromStdString(programFolder)), m_tick(steadyMilliseconds)
{
    m_watch.setInterval(kWatchInterval);
    connect(&m_watch, &QTimer::timeout, this, [this] { lookForHost(); });
}

CTrayIcon::~CTrayIcon() = default;

QString CTrayIcon::BuildTip(const FrameSwitches& s)
{
    return QStringLiteral("鹭眸\n") +
           (s.bKeyCheck ? QStringLiteral("老板键：开启  ") : QStringLiteral("老板键：关闭  ")) +
           QStringLiteral("\n") +
           (s.bSoundCheck ? QStringLiteral("预警提示音：开启  ")
                          : QStringLiteral("预警提示音：关闭  ")) +
           QStringLiteral("\n") +
           (s.bIconCheck ? QStringLiteral("消息提示：图标闪动  ")
                         : QStringLiteral("消息提示：弹窗  "));
}

void CTrayIcon::AddTrayIcon()
{
    m_tip = BuildTip(m_switches);
    // The strip cut into 16-pixel images, magenta transparent; a missing file leaves none.
    const QImage strip = Skin::Keyed(Skin::LoadBitmap(m_folder + QStringLiteral("/skin/8.bmp")));
    m_images.clear();
    for (int x = 0; x + kImageSize <= strip.width(); x += kImageSize)
        m_images.emplace_back(QPixmap::fromImage(strip.copy(x, 0, kImageSize, kImageSize)));
    m_static = QIcon(Skin::ResolvePath(m_folder + QStringLiteral("/skin/11.ico")));
    m_row = -1;
    show(m_static);
    lookForHost();
}

bool CTrayIcon::hostPresent()
{
    if (statusNotifierHostRegistered())
        return true;
    // Qt's own XEmbed icon works on its X11 platform only.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    if (!m_probe)
        m_probe = std::make_unique<XEmbedTrayProbe>();
    return m_probe->Present();
}

void CTrayIcon::lookForHost()
{
    if (m_removed)
        return;
    if (!m_watch.isActive())
        m_watch.start();
    const int present = hostPresent() ? 1 : 0;
    if (present == m_hostState)
        return;
    m_hostState = present;
    if (present) {
        createIcon();
    } else if (m_icon) {
        m_icon->hide();
        m_icon.reset();
    }
    PostFrameMessage(m_frame, FrameMessage::TrayHost, present);
}

void CTrayIcon::createIcon()
{
    m_icon = std::make_unique<QSystemTrayIcon>(m_shown);
    m_icon->setToolTip(m_tip);
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                int code = 0;
                switch (reason) {
                case QSystemTrayIcon::Trigger:
                    code = TrayNotify::LeftClick;
                    break;
                case QSystemTrayIcon::DoubleClick:
                    code = TrayNotify::DoubleClick;
                    break;
                case QSystemTrayIcon::Context:
                    code = TrayNotify::RightClick;
                    break;
                default:
                    return;
                }
                PostFrameMessage(m_frame, FrameMessage::TrayNotify, code);
            });
    m_icon->show();
}

void CTrayIcon::UpdateTrayTip()
{
    m_tip = BuildTip(m_switches);
    if (m_waiting > 0)
        m_tip += QStringLiteral("\n等待查看的预警：%1 条").arg(m_waiting);
    if (m_icon)
        m_icon->setToolTip(m_tip);
}

void CTrayIcon::SetWaitingCount(std::size_t count)
{
    m_waiting = count;
    UpdateTrayTip();
}

void CTrayIcon::ShowBalloon(const std::string& title, const std::string& text)
{
    if (m_icon)
        m_icon->showMessage(QString::fromStdString(title), QString::fromStdString(text),
                            QSystemTrayIcon::Information);
}

void CTrayIcon::RemoveTrayIcon()
{
    m_removed = true;
    m_watch.stop();
    m_probe.reset();
    if (m_icon)
        m_icon->hide();
    m_icon.reset();
}

void CTrayIcon::StartTrayFlash()
{
    m_row = 0;
}

void CTrayIcon::StopTrayFlash()
{
    m_row = -1;
    show(m_static);
}

void CTrayIcon::TrayFlashStep()
{
    if (m_row == -1)
        return;
    const std::uint32_t now = m_tick();
    if (now - m_lastStep < kStepSpacing)
        return;
    m_lastStep = now;
    if (++m_frameIndex >= m_row * 8 + 8)
        m_frameIndex = m_row * 2;
    if (m_frameIndex >= 0 && m_frameIndex < ImageCount())
        show(m_images[static_cast<std::size_t>(m_frameIndex)]);
}

void CTrayIcon::show(const QIcon& icon)
{
    m_shown = icon;
    if (m_icon)
        m_icon->setIcon(icon);
}
