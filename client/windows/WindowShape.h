#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>

// The rectangle of `size` with each corner cut to the arc of an ellipse `ellipse` pixels
// wide and high, as a window region with rounded corners. A pixel stays when its centre lies
// inside the arc.
QRegion RoundCornerRegion(const QSize& size, int ellipse);

// The pixels of `image` that are not of the colour `key`, as a window region.
QRegion OpaqueRegion(const QImage& image, QRgb key);
