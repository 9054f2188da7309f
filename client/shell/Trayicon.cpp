/*
 * Keeps the client's tray icon in step with whether the desktop has a tray host. AddTrayIcon loads
 * the images and asks once, blocking briefly; a repeating timer then asks the
 * StatusNotifierWatcher over D-Bus without blocking, with an XEmbed probe on X11 as the other
 * source. takeHostState creates or drops the QSystemTrayIcon on each change and posts the new
 * state to the frame. The current image lives in m_shown even while there is no icon, so a new
 * icon starts with it. The flash animation steps through the strip while m_row is not -1, paced by
 * the millisecond tick.
 */
#include "client/shell/Trayicon.h"

#include "client/app/FrameEvent.h"
#include "controls/SkinImage.h"
#include "platform/tray/XEmbedTray.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <chrono>
#include <optional>

namespace {

const int kImageSize = 16;

// Truncated to 32 bits; TrayFlashStep subtracts unsigned values, so the interval stays right when
// the count wraps.
std::uint32_t steadyMilliseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The session bus where a tray host could be; none without an address: libdbus would launch
// one through a forked helper every second, and a desktop with such a host has its address set.
std::optional<QDBusConnection> sessionBus()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

// The test Qt makes for its StatusNotifierItem icon, as one property call to the watcher: is a
// host registered with it? A watcher that is not running is not started for the question.
QDBusMessage hostQuestion()
{
    const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << service << QStringLiteral("IsStatusNotifierHostRegistered");
    get.setAutoStartService(false);
    return get;
}

bool hostAnswer(const QDBusMessage& reply)
{
    // Available only when the reply is a variant holding true; an error or timeout means no host.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

// The same cap serves the blocking first question and the asynchronous ones.
constexpr int kHostAnswerMs = 250;

} // namespace

CTrayIcon::CTrayIcon(QObject* frame, const FrameSwitches& switches,
                     const std::string& programFolder)
    : QObject(frame), m_frame(frame), m_switches(switches),
      m_folder(QString::fromStdString(programFolder)), m_tick(steadyMilliseconds)
{
    m_watch.setInterval(kWatchInterval);
    connect(&m_watch, &QTimer::timeout, this, [this] { watchForHost(); });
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
    // A strip 160 pixels wide gives 10 images at x = 0, 16, …, 144; fewer than 16 leftover pixels
    // make no image.
    for (int x = 0; x + kImageSize <= strip.width(); x += kImageSize)
        m_images.emplace_back(QPixmap::fromImage(strip.copy(x, 0, kImageSize, kImageSize)));
    m_static = QIcon(Skin::ResolvePath(m_folder + QStringLiteral("/skin/11.ico")));
    // Row -1 means no flash; show only stores the image until an icon exists.
    m_row = -1;
    show(m_static);
    lookForHost();
}

bool CTrayIcon::xembedHostPresent()
{
    // Qt's own XEmbed icon works on its X11 platform only.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    // The probe is made at the first question and kept until RemoveTrayIcon.
    if (!m_probe)
        m_probe = std::make_unique<XEmbedTrayProbe>();
    return m_probe->Present();
}

void CTrayIcon::lookForHost()
{
    // Once removed, the icon is never looked for again.
    if (m_removed)
        return;
    if (!m_watch.isActive())
        m_watch.start();
    // The first answer is waited for, so that the frame knows at once where alerts go.
    auto bus = sessionBus();
    // Blocks at most kHostAnswerMs.
    takeHostState(bus && hostAnswer(bus->call(hostQuestion(), QDBus::Block, kHostAnswerMs)));
}

void CTrayIcon::watchForHost()
{
    // At most one question is outstanding; a timer tick while one is pending is skipped.
    if (m_removed || m_asking)
        return;
    auto bus = sessionBus();
    if (!bus) {
        // Without a bus there is no StatusNotifier host, but takeHostState still consults the
        // XEmbed probe.
        takeHostState(false);
        return;
    }
    // Asked every second: the answer comes back to the event loop, never holding it up.
    m_asking = true;
    auto* watcher =
        new QDBusPendingCallWatcher(bus->asyncCall(hostQuestion(), kHostAnswerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
                // deleteLater, because the watcher is still inside its own signal.
                done->deleteLater();
                m_asking = false;
                // A reply arriving after RemoveTrayIcon changes nothing.
                if (!m_removed)
                    takeHostState(hostAnswer(done->reply()));
            });
}

void CTrayIcon::takeHostState(bool statusNotifierHost)
{
    // The probe is asked only when no StatusNotifier host answered; only a change in the result
    // creates or drops the icon and posts TrayHost with 1 or 0.
    const int present = statusNotifierHost || xembedHostPresent() ? 1 : 0;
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
    // Built from m_shown, so it shows the current flash frame or the static icon.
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
                // Other activation reasons post nothing.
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
    // The waiting count is added only when above zero.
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
    // The flag stops lookForHost, the timer's questions and replies still on their way.
    m_removed = true;
    m_watch.stop();
    m_probe.reset();
    if (m_icon)
        m_icon->hide();
    m_icon.reset();
}

void CTrayIcon::StartTrayFlash()
{
    // The first flash frame appears at the next TrayFlashStep.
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
    // Steps closer together than kStepSpacing milliseconds are skipped.
    if (now - m_lastStep < kStepSpacing)
        return;
    m_lastStep = now;
    // For row r the index runs up to 8r+7 and wraps to 2r; for row 0 an index of 7 goes to 8 and
    // wraps to 0.
    if (++m_frameIndex >= m_row * 8 + 8)
        m_frameIndex = m_row * 2;
    // An index past the images loaded keeps the previous image.
    if (m_frameIndex >= 0 && m_frameIndex < ImageCount())
        show(m_images[static_cast<std::size_t>(m_frameIndex)]);
}

void CTrayIcon::show(const QIcon& icon)
{
    // Stored even without an icon, so createIcon can start with it.
    m_shown = icon;
    if (m_icon)
        m_icon->setIcon(icon);
}
