// The skin check and the generator's own alpha arithmetic, which keeps the skin the same on
// every CPU.
#include "tools/skingen/SkinCompare.h"
#include "tools/skingen/SkinStyle.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <iterator>

namespace {

// Encodes the image into memory in the given Qt format, such as BMP or PNG.
QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 4 x 3 grey picture whose (0, 0) pixel is opaque magenta, the key colour that the comparison
// treats exactly.
QImage Picture()
{
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(qRgb(120, 130, 140));
    img.setPixel(0, 0, 0xffff00ffu);
    return img;
}

TEST(SkinCheckTest, ComparesDecodedPixelsWithinOneExceptTheKey)
{
    const QByteArray base = Encoded(Picture(), "BMP");
    struct Case
    {
        const char* what;
        int x, y;
        QRgb pixel;
        bool same;
    } cases[] = {
        {"one step in each channel", 1, 1, qRgb(121, 129, 141), true},
        {"two steps in one channel", 1, 1, qRgb(122, 130, 140), false},
        {"the key moved by one", 0, 0, qRgb(254, 0, 255), false},
        {"a new key pixel", 2, 2, 0xffff00ffu, false},
    };
    // Each case changes one pixel. A one-step difference per channel is tolerated, but two steps,
    // any change to the key pixel, or a new key pixel make the files differ.
    for (const Case& c : cases) {
        QImage changed = Picture();
        changed.setPixel(c.x, c.y, c.pixel);
        QString why;
        EXPECT_EQ(SameSkinFile(Encoded(changed, "BMP"), base, why), c.same) << c.what;
        // why is filled exactly when the files differ.
        EXPECT_EQ(why.isEmpty(), c.same) << c.what << ": " << why.toStdString();
    }
    QString why;
    // The same pixels in another encoding still match; another size or no picture does not.
    EXPECT_TRUE(SameSkinFile(Encoded(Picture(), "PNG"), base, why)) << why.toStdString();
    EXPECT_FALSE(SameSkinFile(Encoded(Picture().copy(0, 0, 4, 2), "BMP"), base, why));
    EXPECT_FALSE(SameSkinFile(QByteArray(), base, why));
    // Half a BMP cannot be decoded, so it does not match.
    EXPECT_FALSE(SameSkinFile(base.left(base.size() / 2), base, why));
    // Files that are no pictures compare byte for byte.
    EXPECT_TRUE(SameSkinFile("RIFF....WAVE", "RIFF....WAVE", why));
    EXPECT_FALSE(SameSkinFile("RIFF....WAVF", "RIFF....WAVE", why));
}

TEST(SkinCheckTest, StraightAlphaRoundsTiesTheSameWayEverywhere)
{
    struct Case
    {
        QRgb premultiplied;
        QRgb straight;
    } cases[] = {
        {qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0)},
        {qRgba(10, 20, 30, 255), qRgba(10, 20, 30, 255)},
        // Halves round up: 64 * 255 / 128 = 127.5, 1 * 255 / 2 = 127.5, 1 * 255 / 6 = 42.5.
        {qRgba(64, 1, 0, 128), qRgba(128, 2, 0, 128)},
        {qRgba(1, 1, 0, 6), qRgba(43, 43, 0, 6)},
        {qRgba(1, 1, 1, 2), qRgba(128, 128, 128, 2)},
        {qRgba(3, 2, 1, 3), qRgba(255, 170, 85, 3)},
        {qRgba(100, 50, 200, 200), qRgba(128, 64, 255, 200)},
    };
    // One row with one pixel per case; setPixel on a premultiplied image takes each value as
    // already premultiplied.
    QImage img(int(std::size(cases)), 1, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < img.width(); ++i)
        img.setPixel(i, 0, cases[i].premultiplied);
    // Worked case: (3, 2, 1) at alpha 3 becomes 3 * 255 / 3 = 255, 2 * 255 / 3 = 170 and 1 * 255 /
    // 3 = 85. (100, 50, 200) at alpha 200 gives 127.5 rounded up to 128, 63.75 rounded to 64, and
    // 255.
    const QImage out = Style::Straight(img);
    ASSERT_EQ(out.format(), QImage::Format_ARGB32);
    for (int i = 0; i < img.width(); ++i)
        EXPECT_EQ(out.pixel(i, 0), cases[i].straight) << i;
}

} // namespace
