#include "client/windows/WindowShape.h"

#include <QDesktopServices>
#include <QPainterPath>
#include <QPolygon>
#include <QUrl>

namespace {
std::function<void(const QString&)>& browserOpener()
{
    static std::function<void(const QString&)> opener;
    return opener;
}
} // namespace

QRegion RoundedWindowRegion(const QSize& size)
{
    QPainterPath path;
    path.addRoundedRect(0, 0, size.width(), size.height(), 2, 2);
    return QRegion(path.toFillPolygon().toPolygon());
}

void OpenInBrowser(const QString& url)
{
    if (browserOpener()) {
        browserOpener()(url);
        return;
    }
    QDesktopServices::openUrl(QUrl(url));
}

void SetBrowserOpenerForTests(std::function<void(const QString&)> opener)
{
    browserOpener() = std::move(opener);
}
