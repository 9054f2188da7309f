#pragma once

#include <QRegion>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

// The window's whole rectangle with each corner cut by a 4 x 4 ellipse, as the skinned
// panels are shaped.
QRegion RoundedWindowRegion(const QSize& size);

// Opens `url` in the desktop's web browser. Tests replace the opener to see the address.
void OpenInBrowser(const QString& url);
void SetBrowserOpenerForTests(std::function<void(const QString&)> opener);
