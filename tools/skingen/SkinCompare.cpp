/*
 * Implements SameSkinFile by decoding both byte arrays with Qt's image reader into ARGB32 frames
 * and comparing them frame by frame and pixel by pixel. Whether the rendered file decodes picks
 * the mode: if it does not, the two files must be byte-identical; if it does, the committed file
 * must decode to the same number of frames of the same sizes. The first difference found is
 * written to `why` and ends the comparison.
 */
#include "tools/skingen/SkinCompare.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstdlib>
#include <vector>

namespace {

// Opaque magenta, the transparency key.
constexpr QRgb kKey = 0xffff00ffu;

// Every frame, or nothing when the bytes are not a picture.
std::vector<QImage> Frames(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A committed file that does not decode yields no frames and so fails the frame-count check.
    std::vector<QImage> frames;
    if (!reader.canRead())
        return frames;
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) {
        // Every frame is converted to one format, so pixels compare the same way whatever each
        // file's own format.
        frames.push_back(frame.convertToFormat(QImage::Format_ARGB32));
        // canRead is checked after each frame, so the loop stops at the last frame instead of
        // relying only on a null read.
        if (!reader.canRead())
            break;
    }
    return frames;
}

bool Near(QRgb a, QRgb b)
{
    // Alpha is forced on before the key test, so magenta counts as the key at any alpha, and then
    // the two pixels must be equal: key against 0xfffe00ff fails even though each channel is
    // within 1.
    if ((a | 0xff000000u) == kKey || (b | 0xff000000u) == kKey)
        return a == b;
    return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
           std::abs(qBlue(a) - qBlue(b)) <= 1 && std::abs(qAlpha(a) - qAlpha(b)) <= 1;
}

} // namespace

bool SameSkinFile(const QByteArray& committed, const QByteArray& rendered, QString& why)
{
    const std::vector<QImage> expected = Frames(rendered);
    if (expected.empty()) {
        // Equal bytes leave `why` empty.
        why = committed == rendered ? QString() : QStringLiteral("bytes differ");
        return committed == rendered;
    }
    const std::vector<QImage> found = Frames(committed);
    if (found.size() != expected.size()) {
        why = QStringLiteral("%1 frames instead of %2").arg(found.size()).arg(expected.size());
        return false;
    }
    for (std::size_t f = 0; f < found.size(); ++f) {
        const QImage& a = found[f];
        const QImage& b = expected[f];
        if (a.size() != b.size()) {
            why = QStringLiteral("%1x%2 instead of %3x%4")
                      .arg(a.width())
                      .arg(a.height())
                      .arg(b.width())
                      .arg(b.height());
            return false;
        }
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (!Near(a.pixel(x, y), b.pixel(x, y))) {
                    // Pixels are printed as eight zero-padded hex digits, alpha first.
                    why = QStringLiteral("pixel %1,%2 of frame %3 is %4 instead of %5")
                              .arg(x)
                              .arg(y)
                              .arg(f)
                              .arg(a.pixel(x, y), 8, 16, QLatin1Char('0'))
                              .arg(b.pixel(x, y), 8, 16, QLatin1Char('0'));
                    return false;
                }
    }
    return true;
}
