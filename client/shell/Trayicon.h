#pragma once

#include "client/app/FrameWindows.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QSystemTrayIcon;
class XEmbedTrayProbe;

// The client's notification-area icon: the static icon with the tip built from the switches,
// the flashing through the eight images of skin/8.bmp while alerts wait, and the clicks, which
// it posts to the frame as message 10005.
//
// Qt looks for a tray host once per run and keeps the answer, so the icon is created only
// once a host is there: a StatusNotifierItem host on the session bus or an XEmbed tray on
// the display. A watch asks every kWatchInterval ms; a client started before the desktop's
// panel gets its icon when the panel comes up. Without any tray the client runs on. Every
// change (and the first answer) is posted to the frame as message 10040, so that alerts do
// not wait behind an icon nobody sees; a host that goes away takes the icon with it, and the
// icon is made afresh for the next host.
class CTrayIcon : public QObject, public ITrayIcon
{
public:
    static constexpr int kWatchInterval = 1000;
    // At most one flashing step per this many milliseconds.
    static constexpr std::uint32_t kStepSpacing = 50;

    // `frame` receives the notifications; `switches` (the frame's) give the tip.
    CTrayIcon(QObject* frame, const FrameSwitches& switches, const std::string& programFolder);
    ~CTrayIcon() override;

    void AddTrayIcon() override;
    void UpdateTrayTip() override;
    void RemoveTrayIcon() override;
    void TrayFlashStep() override;
    void StartTrayFlash() override;
    void StopTrayFlash() override;
    bool HostPresent() const override { return m_hostState == 1; }
    void SetWaitingCount(std::size_t count) override;
    void ShowBalloon(const std::string& title, const std::string& text) override;

    // The tip for the switches: "鹭眸" and the three lines.
    static QString BuildTip(const FrameSwitches& switches);

    // Null while no tray host has been found (or after removal).
    QSystemTrayIcon* Icon() const { return m_icon.get(); }
    const QString& TipText() const { return m_tip; }
    int FrameIndex() const { return m_frameIndex; }
    int AnimationRow() const { return m_row; }
    int ImageCount() const { return static_cast<int>(m_images.size()); }
    // What the icon shows now: the static icon or one of the images.
    qint64 ShownIconKey() const { return m_shown.cacheKey(); }
    qint64 StaticIconKey() const { return m_static.cacheKey(); }
    qint64 ImageKey(int index) const
    {
        return m_images.at(static_cast<std::size_t>(index)).cacheKey();
    }
    // Milliseconds of a monotonic clock; tests replace it.
    void SetTickSource(std::function<std::uint32_t()> tick) { m_tick = std::move(tick); }

private:
    bool xembedHostPresent();
    // Whether a host shows tray icons: at once when the icon is added, then every second
    // without waiting for the answer.
    void lookForHost();
    void watchForHost();
    void takeHostState(bool statusNotifierHost);
    void createIcon();
    void show(const QIcon& icon);

    QObject* m_frame;
    const FrameSwitches& m_switches;
    QString m_folder;
    QString m_tip;
    std::size_t m_waiting = 0;
    std::vector<QIcon> m_images; // made once, reused at every step
    QIcon m_static;
    QIcon m_shown;
    int m_frameIndex = -1;
    int m_row = -1;
    std::uint32_t m_lastStep = 0;
    std::function<std::uint32_t()> m_tick;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<XEmbedTrayProbe> m_probe;
    QTimer m_watch;
    int m_hostState = -1;  // -1 not asked yet, 0 none, 1 present
    bool m_asking = false; // a question to the watcher waits for its answer
    bool m_removed = false;
};
