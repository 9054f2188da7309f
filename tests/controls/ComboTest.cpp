/*
 * Drives CNewBitComboBox on a grey parent. The closed box is painted from left, middle and right
 * bitmaps saved into a temporary folder, magenta in an end image lets the parent show through, and
 * the popup list is white with indented items. Each image is one solid colour, so every checked
 * pixel traces back to a single image or to the ground.
 */
#include "controls/BitListBox.h"
#include "controls/NewBitComboBox.h"

#include "tests/support/QtTestApp.h"
#include "tests/support/TempFolder.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QRgb kLeft = qRgb(200, 0, 0);
const QRgb kMiddle = qRgb(0, 200, 0);
const QRgb kRight = qRgb(0, 0, 200);
const QRgb kGround = qRgb(40, 40, 40);

// Before each test, builds the end images: left 8 pixels wide, middle 4 and right 16, all 20 high,
// the height the closed box is expected to take.
class ComboTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PaintGround(parent, QColor(kGround), QSize(300, 300));
        left = solid(8, 20, kLeft, "l.bmp");
        middle = solid(4, 20, kMiddle, "c.bmp");
        right = solid(16, 20, kRight, "r.bmp");
    }
    QString solid(int w, int h, QRgb colour, const char* name)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(colour);
        return QString::fromStdString(SaveImage(img, folder.file(name)));
    }
    // grab renders the widget on its own, and RGB32 lets pixels compare exactly with the qRgb
    // constants.
    QImage shot(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Declared first so the QApplication exists before the QWidget member below is constructed,
    // since members are built in declaration order.
    QApplication& app = TestApp();
    TempFolder folder;
    QWidget parent;
    QString left, middle, right;
};

TEST_F(ComboTest, ClosedBoxIsPaintedFromItsThreeImages)
{
    CNewBitComboBox combo;
    combo.Create(CNewBitComboBox::DropDownList, QRect(10, 10, 100, 200), &parent, 10090);
    combo.SetComboImages(left, right, middle);
    EXPECT_EQ(QRect(10, 10, 100, 20), combo.geometry());
    const QImage img = shot(combo);
    EXPECT_EQ(kLeft, img.pixel(3, 10));
    EXPECT_EQ(kMiddle, img.pixel(50, 10));
    EXPECT_EQ(kMiddle, img.pixel(83, 10)); // stretched up to the right end
    // In a 100-wide box the right image takes pixels 84 to 99, and the 4-wide middle is stretched
    // over 8 to 83.
    EXPECT_EQ(kRight, img.pixel(84, 10));
    EXPECT_EQ(kRight, img.pixel(99, 10));
}

TEST_F(ComboTest, MagentaOfTheEndsShowsTheWindowBehind)
{
    QImage rounded(8, 20, QImage::Format_RGB32);
    rounded.fill(kLeft);
    rounded.setPixel(0, 0, qRgb(255, 0, 255));
    const QString roundedLeft = QString::fromStdString(SaveImage(rounded, folder.file("lr.bmp")));
    CNewBitComboBox combo;
    combo.Create(CNewBitComboBox::DropDownList, QRect(10, 10, 100, 200), &parent, 10090);
    combo.SetComboImages(roundedLeft, right, middle);
    // Grabbing the parent over the combo's rectangle includes what lies behind the combo, so the
    // magenta corner shows the ground colour.
    const QImage img =
        parent.grab(combo.geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(kGround, img.pixel(0, 0));
    EXPECT_EQ(kLeft, img.pixel(1, 0));
}

TEST_F(ComboTest, NarrowComboDrawsNoMiddleAndMissingImagesStayUnpainted)
{
    CNewBitComboBox narrow;
    narrow.Create(CNewBitComboBox::DropDownList, QRect(0, 0, 20, 100), &parent, 1);
    narrow.SetComboImages(left, right, middle);
    QImage img = shot(narrow);
    // At width 20 the 8-wide left and 16-wide right images already overlap, so no pixel gets the
    // middle colour.
    for (int x = 0; x < 20; ++x)
        EXPECT_NE(kMiddle, img.pixel(x, 10)) << x;

    CNewBitComboBox missing;
    missing.Create(CNewBitComboBox::DropDownList, QRect(0, 40, 100, 100), &parent, 2);
    // The middle image file does not exist. The ends still paint, and the space between keeps the
    // parent's ground colour.
    missing.SetComboImages(left, right, QString::fromStdString(folder.file("none.bmp")));
    img = parent.grab(missing.geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(kLeft, img.pixel(2, 10));
    EXPECT_EQ(kGround, img.pixel(50, 10));
    EXPECT_EQ(kRight, img.pixel(97, 10));
}

TEST_F(ComboTest, OrdinarySignalsReachTheOwner)
{
    CNewBitComboBox search;
    search.Create(CNewBitComboBox::DropDown, QRect(27, 41, 154, 143), &parent, 10116);
    search.SetComboImages(left, right, middle);
    QSignalSpy edits(&search, &QComboBox::editTextChanged);
    ASSERT_NE(nullptr, search.lineEdit());
    // The edit field sits between the ends, its text 2 pixels behind the left image.
    EXPECT_EQ(10, search.lineEdit()->geometry().left());
    // The edit starts 2 pixels past the 8-wide left image and is 154 - 10 - 16 = 128 wide, so it
    // ends at 138, where the right image begins.
    EXPECT_EQ(10 + 154 - 10 - 16, search.lineEdit()->geometry().right() + 1);
    parent.show();
    QTest::keyClicks(search.lineEdit(), QStringLiteral("600"));
    // Each of the three typed characters emits editTextChanged once.
    EXPECT_EQ(3, edits.count());

    CNewBitComboBox list;
    list.Create(CNewBitComboBox::DropDownList, QRect(145, 116, 122, 275), &parent, 10090);
    QSignalSpy selections(&list, &QComboBox::currentIndexChanged);
    list.addItems({QStringLiteral(" .提示音一"), QStringLiteral(" .提示音二")});
    list.setCurrentIndex(1);
    EXPECT_EQ(QStringLiteral(" .提示音二"), list.currentText());
    EXPECT_EQ(2, selections.count()); // the first item became current, then the second
}

TEST_F(ComboTest, ListIsWhiteWithItemsIndentedByTwoPixels)
{
    CNewBitComboBox combo;
    combo.Create(CNewBitComboBox::DropDownList, QRect(0, 0, 120, 200), &parent, 1);
    combo.SetItemHeight(20);
    combo.addItems({QStringLiteral("大于2"), QStringLiteral("大于3")});
    parent.show();
    combo.showPopup();
    CBitListBox* list = combo.List();
    ASSERT_TRUE(list->isVisible());
    QTest::mouseMove(&parent, QPoint(290, 290)); // the pointer is not over the list
    const QImage img = shot(*list->viewport());
    combo.hidePopup();
    // Item 1 is neither current nor under the pointer.
    const QRect item = list->visualRect(combo.model()->index(1, 0));
    EXPECT_EQ(20, item.height());
    // Scans columns from the left across item 1's rows for the first pixel that is not white. Text
    // must not start before x = 2, and x = 1 at the item's middle stays white.
    int firstInk = -1;
    for (int x = 0; x < item.width() && firstInk < 0; ++x)
        for (int y = item.top(); y <= item.bottom(); ++y)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                firstInk = x;
                break;
            }
    EXPECT_GE(firstInk, 2);
    EXPECT_EQ(qRgb(255, 255, 255), img.pixel(1, item.center().y()));
    // A pixel just inside the item's top-right corner stays white, so no selection or frame colour
    // is drawn on an idle item.
    EXPECT_EQ(qRgb(255, 255, 255), img.pixel(item.right() - 1, item.top() + 1));
}

} // namespace
