/*
 * Draws the pieces that skin pictures are made of: captions, the title and footer bands, and the
 * logo. It also turns antialiased ARGB drawings into RGB32 images in which magenta marks
 * transparency. Strip calls the caller's draw callback once per state, each time on a transparent
 * premultiplied image. It flattens each state onto the matte and stacks the four states top to
 * bottom. Straight removes premultiplied alpha with integer arithmetic, so Flatten and Threshold,
 * which both start from it, give the same pixels on every machine. Bmp and Png serialise the
 * results into byte arrays.
 */
#include "tools/skingen/SkinStyle.h"

#include <algorithm>

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace Style {

QFont Font(int pixelSize, bool bold)
{
    // Hinting is turned off so glyph outlines are not snapped to the pixel grid.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void Text(QPainter& p, const QRect& rect, const QString& text, int pixelSize, const QColor& colour,
          bool bold, int flags)
{
    // save and restore leave the caller's font and pen as they were after the caption is drawn.
    p.save();
    p.setFont(Font(pixelSize, bold));
    p.setPen(colour);
    p.drawText(rect, flags, text);
    p.restore();
}

void Banner(QPainter& p, const QRect& rect, const QString& title)
{
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, kBannerTop);
    g.setColorAt(1, kBannerBottom);
    p.fillRect(rect, g);
    // QRect::bottom() is top + height - 1, so this dark line overwrites the band's last gradient
    // row rather than sitting below the rectangle.
    p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), QColor(35, 80, 128));
    // The caption is inset 12 px from the left and drawn 13 px bold white, centred vertically by
    // Text's default flags.
    if (!title.isEmpty())
        Text(p, rect.adjusted(12, 0, 0, 0), title, 13, Qt::white, true);
}

void Footer(QPainter& p, const QRect& rect)
{
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, QColor(236, 242, 247));
    g.setColorAt(1, QColor(214, 226, 236));
    p.fillRect(rect, g);
    // A one-pixel line on the band's top row separates it from the content above.
    p.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), kLine);
}

void Logo(QPainter& p, const QRect& r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The corner radius is 22% of the width, e.g. 7.04 px for a 32 px icon.
    const qreal radius = r.width() * 0.22;
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(72, 140, 210));
    g.setColorAt(1, QColor(36, 86, 146));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(r), radius, radius);
    // Candle positions below are fractions of the rectangle's width and height, so the mark scales
    // to any size.
    const qreal w = r.width();
    const qreal h = r.height();
    auto candle = [&](qreal cx, qreal top, qreal bottom, qreal bodyTop, qreal bodyBottom,
                      const QColor& c) {
        // The wick is 4% of the width but never thinner than 1 px; at 16 px, 0.64 becomes 1.
        p.setPen(QPen(c, qMax<qreal>(1.0, w * 0.04)));
        p.drawLine(QPointF(r.left() + cx * w, r.top() + top * h),
                   QPointF(r.left() + cx * w, r.top() + bottom * h));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The body is 18% of the width and centred on cx, so it starts at cx - 0.09.
        p.drawRect(QRectF(r.left() + (cx - 0.09) * w, r.top() + bodyTop * h, 0.18 * w,
                          (bodyBottom - bodyTop) * h));
    };
    candle(0.34, 0.22, 0.80, 0.32, 0.66, QColor(255, 96, 86));
    candle(0.66, 0.30, 0.84, 0.46, 0.74, QColor(86, 214, 128));
    p.restore();
}

QImage Straight(const QImage& image)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return image.convertToFormat(QImage::Format_ARGB32); // no alpha to divide by
    // Premultiplied input is divided back pixel by pixel into a fresh straight-alpha image.
    QImage out(image.size(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(in[x]);
            // Rounded to the nearest, ties up; never over full strength.
            auto straight = [a](int c) { return std::min(255, (c * 255 + a / 2) / a); };
            // Alpha 0 gives an all-zero pixel, and alpha 255 is copied as it is because the
            // division would change nothing. For example, red 100 at alpha 128 becomes (25500 +
            // 64) / 128 = 199.
            o[x] = a == 0     ? 0u
                   : a == 255 ? in[x]
                              : qRgba(straight(qRed(in[x])), straight(qGreen(in[x])),
                                      straight(qBlue(in[x])), a);
        }
    }
    return out;
}

QImage Flatten(const QImage& argb, const QColor& matte)
{
    // Alpha is read from straight pixels so the blend uses the picture's own colour, not its
    // premultiplied one.
    const QImage src = Straight(argb);
    QImage out(src.size(), QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const int a = qAlpha(in[x]);
            // Pixels below alpha 96 become the magenta key; the faintest antialiased fringe is
            // dropped instead of being blended.
            if (a < 96) {
                o[x] = kMagenta.rgb();
                continue;
            }
            // This is a blend over the matte with +127 for rounding. For colour 200 on matte 100
            // at alpha 128: (25600 + 12700 + 127) / 255 = 150.
            auto mix = [&](int c, int m) { return (c * a + m * (255 - a) + 127) / 255; };
            o[x] = qRgb(mix(qRed(in[x]), matte.red()), mix(qGreen(in[x]), matte.green()),
                        mix(qBlue(in[x]), matte.blue()));
            // A blended pixel that happens to equal magenta is moved one step off it, so it is not
            // read as transparent.
            if (o[x] == kMagenta.rgb())
                o[x] = qRgb(254, 0, 255);
        }
    }
    return out;
}

QImage Threshold(const QImage& argb)
{
    const QImage src = Straight(argb);
    QImage out(src.size(), QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x)
            o[x] = qAlpha(in[x]) < 128 ? kMagenta.rgb() : (in[x] | 0xff000000u);
    }
    return out;
}

QImage Strip(int width, int height, const QColor& matte,
             const std::function<void(QPainter&, const QRect&, int)>& draw)
{
    // The strip is four states tall, with state k at y = k * height; every flattened state is
    // opaque, so all of the strip gets overwritten.
    QImage strip(width, height * 4, QImage::Format_RGB32);
    QPainter out(&strip);
    for (int k = 0; k < 4; ++k) {
        QImage state(width, height, QImage::Format_ARGB32_Premultiplied);
        state.fill(Qt::transparent);
        {
            // The painter lives in its own scope so that painting on the state image has ended
            // before Flatten reads it.
            QPainter p(&state);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            draw(p, QRect(0, 0, width, height), k);
        }
        out.drawImage(0, k * height, Flatten(state, matte));
    }
    return strip;
}

QByteArray Bmp(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The image is converted to RGB32 first, so the BMP is written from an opaque image whatever
    // format the caller passed.
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP");
    return bytes;
}

QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG keeps the image's own format, alpha included.
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace Style
