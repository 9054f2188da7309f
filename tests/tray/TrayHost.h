/*
 * Runs trayer as a child process so tests get a notification area on their display. Start returns
 * only once XEmbedTrayProbe reports a tray, and Stop returns only once it reports none, so
 * consecutive hosts never overlap.
 */
#pragma once

#include "platform/tray/XEmbedTray.h"

#include "TrayFixture.h"

#include <QProcess>

// An XEmbed notification area on the test's display: trayer, a small panel at the top right.
class TrayHost
{
public:
    bool Start()
    {
        // trayer's error output goes to the test's own stderr, so a failed start shows its reason.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("trayer"),
                        {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                         QStringLiteral("right"), QStringLiteral("--widthtype"),
                         QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120"),
                         QStringLiteral("--heighttype"), QStringLiteral("pixel"),
                         QStringLiteral("--height"), QStringLiteral("24"),
                         QStringLiteral("--expand"), QStringLiteral("false")});
        // Start fails if the process has not started within 10 s, or if the probe never sees a
        // tray.
        if (!m_process.waitForStarted(10000))
            return false;
        return WaitFor([this] { return m_probe.Present(); });
    }
    void Stop()
    {
        // Stop on a stopped host returns at once, so the destructor may follow an explicit Stop.
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        // terminate is tried first; only after 5 s without an exit is the process killed.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        // Waiting until the tray is gone keeps the next Start from mistaking the old tray for its
        // own.
        WaitFor([this] { return !m_probe.Present(); });
    }
    ~TrayHost() { Stop(); }

private:
    QProcess m_process;
    XEmbedTrayProbe m_probe;
};
