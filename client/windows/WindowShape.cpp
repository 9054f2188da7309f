/*
 * Builds window shapes as QRegion values, either a rectangle with rounded corners or the pixels of
 * an image that differ from a key colour, and opens web addresses with a warning box when that
 * fails. OpenInBrowser goes through a function-local opener that stays empty until
 * SetBrowserOpenerForTests installs one, so until then the desktop opens the address.
 */
#include "client/windows/WindowShape.h"

#include "client/app/AppMessageBox.h"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>
#include <cmath>

QRegion RoundCornerRegion(const QSize& size, int ellipse)
{
    const int width = size.width();
    const int height = size.height();
    if (width <= 0 || height <= 0)
        return QRegion();
    const double r = std::max(ellipse, 0) / 2.0;
    // r is the corner radius, and the corner rows are capped at half the height so the top and
    // bottom arcs never overrun each other. Example with ellipse 4: r is 2 and rows is 2; a
    // negative ellipse gives 0 rows and the plain rectangle.
    const int rows = std::min(static_cast<int>(std::ceil(r)), (height + 1) / 2);
    QRegion region(0, rows, width, height - 2 * rows);
    for (int y = 0; y < rows; ++y) {
        const double dy = r - (y + 0.5);
        const double dx = std::sqrt(std::max(r * r - dy * dy, 0.0));
        // First pixel whose centre is inside: x + 0.5 >= r - dx.
        const int inset = std::clamp(static_cast<int>(std::ceil(r - dx - 0.5)), 0, width / 2);
        region += QRegion(inset, y, width - 2 * inset, 1);
        region += QRegion(inset, height - 1 - y, width - 2 * inset, 1);
    }
    return region;
}

QRegion OpaqueRegion(const QImage& image, QRgb key)
{
    // RGB32 forces each pixel's alpha to 0xff; the key's alpha is forced the same way next, so
    // only the colour decides.
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    key |= 0xff000000u;
    QRegion region;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width();) {
            if (row[x] == key) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < pixels.width() && row[x] != key)
                ++x;
            // Each run of non-key pixels on a row becomes one rectangle, not one per pixel.
            region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

namespace {
std::function<bool(const QString&)>& browserOpener()
{
    // Installing an empty function brings back the desktop path.
    static std::function<bool(const QString&)> opener;
    return opener;
}
} // namespace

bool OpenInBrowser(const QString& url, QWidget* owner)
{
    const bool opened =
        browserOpener() ? browserOpener()(url) : QDesktopServices::openUrl(QUrl(url));
    if (!opened)
        ReportBrowserFailure(url, owner);
    return opened;
}

void ReportBrowserFailure(const QString& url, QWidget* owner)
{
    ShowMessageBox(owner,
                   MessageBoxRequest{
                       QStringLiteral("无法打开浏览器，请复制下面的地址到浏览器中打开：\n") + url,
                       {},
                       MessageBoxRequest::Buttons::Ok,
                       MessageBoxRequest::Icon::Warning});
}

void SetBrowserOpenerForTests(std::function<bool(const QString&)> opener)
{
    browserOpener() = std::move(opener);
}
