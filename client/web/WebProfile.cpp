#include "client/web/WebProfile.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QWebEngineProfile>

namespace {

// Chromium's sandbox is off when the environment says so; only then may the zygote go.
bool sandboxOff(const QByteArray& flags)
{
    return flags.contains("--no-sandbox") || qgetenv("QTWEBENGINE_DISABLE_SANDBOX") == "1";
}

// Qt Quick's software renderer composes the panels' pictures: no OpenGL stack and buffers held
// in the process for three small pages. A renderer the user chose is kept. Read when the first
// view makes its window, which comes after the profile.
void chooseWebRendering()
{
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") ||
        !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace

QWebEngineProfile* SharedWebProfile()
{
    static QWebEngineProfile* profile = [] {
        chooseWebRendering();
        // Read by the browser when its first profile is made.
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--renderer-process-limit")) {
            flags += " --renderer-process-limit=1";
        }
        // The zygote forks sandboxed renderers cheaply; without the sandbox it only holds
        // memory, and the one renderer is started directly.
        if (sandboxOff(flags) && !flags.contains("--no-zygote"))
            flags += " --no-zygote";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
        auto* p = new QWebEngineProfile(QCoreApplication::instance());
        p->setHttpCacheType(QWebEngineProfile::NoCache);
        p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        return p;
    }();
    return profile;
}
