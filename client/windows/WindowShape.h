#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>
#include <QString>

#include <functional>

// The rectangle of `size` with each corner cut to the arc of an ellipse `ellipse` pixels
// wide and high, as a window region with rounded corners. A pixel stays when its centre lies
// inside the arc.
QRegion RoundCornerRegion(const QSize& size, int ellipse);

// The window's whole rectangle with each corner cut by a 4 x 4 ellipse, as the skinned
// panels are shaped.
inline QRegion RoundedWindowRegion(const QSize& size)
{
    return RoundCornerRegion(size, 4);
}

// The pixels of `image` that are not of the colour `key`, as a window region.
QRegion OpaqueRegion(const QImage& image, QRgb key);

// Opens `url` in the desktop's web browser. When the desktop cannot, a box owned by `owner`
// says so and shows the address, so the user can copy it; false then. Tests replace the
// opener to see the address (it answers whether the browser opened).
bool OpenInBrowser(const QString& url, QWidget* owner = nullptr);
void SetBrowserOpenerForTests(std::function<bool(const QString&)> opener);
// The box for an address the desktop could not open.
void ReportBrowserFailure(const QString& url, QWidget* owner);
