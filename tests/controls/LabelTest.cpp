/*
 * Renders CFontCtrl labels and a CLinkFontCtrl link on a black parent and measures the inked
 * pixels to check how text is drawn. The tests cover ampersands, eliding of long text, alignment
 * and underline codes, the default font and colour, and when a link opens its target. InkOf finds
 * the bounding box of every non-black pixel. The fixture's render grabs one label as RGB32, so
 * those checks compare plain colour values.
 */
#include "controls/FontCtrl.h"
#include "controls/LinkFontCtrl.h"

#include "tests/support/QtTestApp.h"

#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Columns and rows holding text ink (anything not the black ground).
struct Ink
{
    // -1 in every field means no ink has been found yet.
    int left = -1, right = -1, top = -1, bottom = -1;
    bool any() const { return left >= 0; }
};

// Scans every row from column fromX rightwards; top becomes the first inked row and bottom the
// last, while left and right are the extreme inked columns over all rows.
Ink InkOf(const QImage& img, int fromX = 0)
{
    Ink ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = fromX; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xffffff) != 0) {
                if (!ink.any() || x < ink.left)
                    ink.left = x;
                ink.right = std::max(ink.right, x);
                if (ink.top < 0)
                    ink.top = y;
                ink.bottom = y;
            }
    return ink;
}

class LabelTest : public ::testing::Test
{
protected:
    // A black ground makes any non-zero RGB value text ink.
    void SetUp() override { PaintGround(parent, Qt::black, QSize(300, 60)); }
    QImage render(CFontCtrl& label)
    {
        return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QApplication& app = TestApp();
    QWidget parent;
};

TEST_F(LabelTest, AmpersandIsShownLiterally)
{
    CFontCtrl one(&parent), two(&parent);
    one.Create(&parent, QRect(0, 0, 200, 20), 1);
    two.Create(&parent, QRect(0, 20, 200, 20), 2);
    one.SetText(QStringLiteral("&"));
    two.SetText(QStringLiteral("&&"));
    const Ink a = InkOf(render(one));
    const Ink b = InkOf(render(two));
    ASSERT_TRUE(a.any());
    // Without mnemonics "&&" is two characters, not one escaped "&".
    EXPECT_GT(b.right - b.left, 3 * (a.right - a.left) / 2);
}

TEST_F(LabelTest, LongTextEndsInAnEllipsisOnOneLine)
{
    CFontCtrl label(&parent);
    label.Create(&parent, QRect(0, 0, 80, 40), 1);
    label.SetHeight(14);
    // The text has a newline and far more digits than 80 pixels hold, so it must be cut with an
    // ellipsis and stay on one line.
    label.SetText(QStringLiteral("8888888888888888888888\n8888"));
    const QImage img = render(label);
    const Ink all = InkOf(img);
    ASSERT_TRUE(all.any());
    EXPECT_LT(all.right, 80);
    EXPECT_LT(all.bottom, 20); // one line only, top-aligned
    // The last few columns hold the dots of the ellipsis: low ink only, no tall digit.
    const Ink tail = InkOf(img, all.right - 3);
    EXPECT_GT(tail.top, all.top + (all.bottom - all.top) / 2);
}

TEST_F(LabelTest, AlignmentAndUnderlineFollowTheirValues)
{
    struct Case
    {
        int alignment;
        int underline;
        const char* where; // "left", "centre", "right"
        bool underlined;
    };
    // Alignment 0 centres, 1 right-aligns and 2 left-aligns, while 7 and -1 fall back to the left;
    // only underline 1 draws an underline, and 0 and 2 do not.
    const Case cases[] = {{0, 0, "centre", false},
                          {1, 1, "right", true},
                          {2, 2, "left", false},
                          {7, 1, "left", true},
                          {-1, 0, "left", false}};
    for (const Case& c : cases) {
        CFontCtrl label(&parent);
        label.Create(&parent, QRect(0, 0, 200, 24), 1);
        label.SetText(QStringLiteral("一二三"));
        label.SetAlignment(c.alignment);
        label.SetUnderline(c.underline);
        const QImage img = render(label);
        const Ink ink = InkOf(img);
        ASSERT_TRUE(ink.any()) << c.alignment;
        // With the label 200 pixels wide, centred text has its ink midpoint within 4 pixels of
        // 100, and right-aligned text ends past column 194.
        const int mid = (ink.left + ink.right) / 2;
        if (std::string(c.where) == "left")
            EXPECT_LT(ink.left, 5) << c.alignment;
        else if (std::string(c.where) == "right")
            EXPECT_GT(ink.right, 194) << c.alignment;
        else
            EXPECT_NEAR(100, mid, 4) << c.alignment;
        // An underline is a row inked across the whole text.
        bool fullRow = false;
        for (int y = ink.top; y <= ink.bottom && !fullRow; ++y) {
            int run = 0;
            for (int x = ink.left; x <= ink.right; ++x)
                run += (img.pixel(x, y) & 0xffffff) != 0;
            // A row counts as an underline when at least nine tenths of the ink width is inked;
            // for ink 60 pixels wide that is 54 pixels.
            fullRow = run >= (ink.right - ink.left) * 9 / 10;
        }
        EXPECT_EQ(c.underlined, fullRow)
            << "alignment " << c.alignment << " underline " << c.underline;
    }
}

TEST_F(LabelTest, DefaultsDrawWhiteTextAtTwelvePixelsInTheDefaultFace)
{
    CFontCtrl label(&parent);
    label.Create(&parent, QRect(0, 0, 200, 24), 1);
    label.SetText(QStringLiteral("一"));
    // The default paint font is 12 pixels, in the family of a default-constructed QFont.
    EXPECT_EQ(12, label.PaintFont().pixelSize());
    EXPECT_EQ(QFont().family(), label.PaintFont().family());
    const QImage img = render(label);
    // The brightest ink is a neutral, near-white grey (the stroke may be smoothed).
    QRgb brightest = 0;
    // The pixel with the highest grey value stands for the stroke colour; equal channels above 200
    // mean a neutral near-white.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) > qGray(brightest))
                brightest = img.pixel(x, y);
    EXPECT_GT(qRed(brightest), 200);
    EXPECT_EQ(qRed(brightest), qGreen(brightest));
    EXPECT_EQ(qRed(brightest), qBlue(brightest));
}

TEST_F(LabelTest, LinkOpensItsTargetOnAClickOnly)
{
    CLinkFontCtrl link(&parent);
    link.Create(&parent, QRect(10, 10, 120, 18), 20110);
    link.SetText(QStringLiteral("kefu@example.com"));
    link.SetTarget(QStringLiteral("mailto:kefu@example.com"));
    QStringList opened;
    // The opener replaces the real URL handler and records each URL, so the test sees what a click
    // would open.
    link.SetOpener([&](const QUrl& url) {
        opened << url.toString();
        return true;
    });
    parent.show();
    EXPECT_EQ(Qt::PointingHandCursor, link.cursor().shape());

    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(QStringList{QStringLiteral("mailto:kefu@example.com")}, opened);

    QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(5, 5));
    // Released at (200, 50), outside the 120 x 18 link, the press opens nothing.
    QTest::mouseRelease(&link, Qt::LeftButton, {}, QPoint(200, 50));
    EXPECT_EQ(1, opened.size());
}

} // namespace
