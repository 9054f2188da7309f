#include "client/web/WebProfile.h"

#include <QCoreApplication>
#include <QWebEngineProfile>

QWebEngineProfile* SharedWebProfile()
{
    static QWebEngineProfile* profile = [] {
        // Read by the browser when its first profile is made.
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--renderer-process-limit")) {
            flags += " --renderer-process-limit=1";
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
        }
        auto* p = new QWebEngineProfile(QCoreApplication::instance());
        p->setHttpCacheType(QWebEngineProfile::NoCache);
        p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        return p;
    }();
    return profile;
}
