/*
 * Tests the per-stock alert settings dialog. It has five conditions, each a check box with an edit
 * or, for volume ratio, a combo, saved as keys in a section named after the stock in the fixture's
 * alert ini. The fixture opens the dialog with LoadStock and a message recorder as the frame,
 * records message boxes, and reads keys back through key(). Save checks every condition before
 * writing any and then posts one command to the frame. Refused input leaves the dialog open, the
 * file absent and no command sent.
 */
#include "AlertWindowsFixture.h"

#include "client/windows/WarnSetDlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <array>
#include <optional>

namespace {

constexpr const char* kName = "浦发银行";
// Ini key names in Condition order; index 4 is the volume-ratio combo.
const char* const kKeys[] = {"Percent", "High", "Low", "Crossoverate", "VolumeRatio"};

struct WarnSetTest : ::testing::Test
{
    CWarnSetDlg& dlg() { return *static_cast<CWarnSetDlg*>(f.windows.warnSet->Widget()); }
    std::optional<std::string> key(const std::string& section, const char* k) const
    {
        // A control-character default lets key() tell a missing key, returned as nullopt, from one
        // written as empty.
        const std::string v = Ini::ReadString(f.warnSetIni(), section, k, "\x01", 255);
        if (v == "\x01")
            return std::nullopt;
        return v;
    }
    // Opens the dialog for `name`, its commands going to the recorder.
    void open(const std::string& name = kName)
    {
        dlg().LoadStock(name, &frame, "10.50");
        dlg().show();
    }
    // Turns the condition on if it is off, then replaces its edit's text with typed keys; a
    // condition with no edit is only switched on.
    void set(CWarnSetDlg::Condition c, const QString& text)
    {
        if (!dlg().Check(c)->isChecked())
            dlg().Check(c)->click();
        if (QLineEdit* edit = dlg().Edit(c)) {
            edit->clear();
            QTest::keyClicks(edit, text);
        }
    }

    FrameFixture f;
    MessageRecorder frame;
    BoxRecorder boxes;
};

const std::string kEmpty = "请输入预警值！";
const std::string kBadNumber = "数字输入有误，请重新输入！";
const std::string kTurnover = "输入错误，换手率应为0-100间的值！";
const std::string kNoChoice = "请选择预警值！";

// Each row: what the user enters (empty = condition off; "-" = volume ratio on without a
// choice, a digit = that choice), the message expected (empty: the save goes through).
struct SaveCase
{
    std::array<const char*, 5> input;
    std::string message;
};

} // namespace

TEST_F(WarnSetTest, SaveValidatesAllFiveBeforeWritingAny)
{
    // Accepted numbers are digits with at most one inner point; a leading or trailing point, a
    // sign, a space or an exponent is a format error. The fourth field is range-checked, and a
    // 20-digit value gets the range message, not the format one. "0099" is accepted and stored as
    // typed.
    const SaveCase cases[] = {
        {{"3.5", "", "", "", ""}, ""},
        {{"", "10.6", "9.8", "100.9", "3"}, ""},
        {{"", "", "", "0099", ""}, ""},
        {{".5", "", "", "", ""}, kBadNumber},
        {{"5.", "", "", "", ""}, kBadNumber},
        {{"1.2.3", "", "", "", ""}, kBadNumber},
        {{"-3", "", "", "", ""}, kBadNumber},
        {{"3 ", "", "", "", ""}, kBadNumber},
        {{"1e3", "", "", "", ""}, kBadNumber},
        // A value found wrong after a good one: nothing at all is written.
        {{"3.5", "\x02", "", "", ""}, kEmpty},
        {{"3.5", "", "", "101", ""}, kTurnover},
        {{"", "", "", "99999999999999999999", ""}, kTurnover},
        {{"", "", "", "1000", ""}, kTurnover},
        {{"3.5", "", "", "", "-"}, kNoChoice},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(std::string(c.input[0]) + "|" + c.input[1] + "|" + c.input[3] + "|" +
                     c.input[4]);
        // Each case starts from no ini file and empty recorders, so the file's absence after a
        // refusal shows that nothing was written.
        std::filesystem::remove(f.warnSetIni());
        frame.messages.clear();
        boxes.texts.clear();
        open();
        for (int i = 0; i < 4; ++i) {
            const std::string in = c.input[i];
            // The marker switches the condition on without typing, which leaves its value empty.
            if (in == "\x02")
                dlg().Check(static_cast<CWarnSetDlg::Condition>(i))->click();
            else if (!in.empty())
                set(static_cast<CWarnSetDlg::Condition>(i), QString::fromStdString(in));
        }
        const std::string ratio = c.input[4];
        if (!ratio.empty()) {
            // One click turns the combo on, since every case opens with it off.
            dlg().Check(CWarnSetDlg::VolumeRatio)->click();
            if (ratio == "-")
                dlg().Combo().setCurrentIndex(-1);
            else
                dlg().Combo().setCurrentIndex(std::stoi(ratio));
        }
        dlg().OnSave();
        Settle();
        if (!c.message.empty()) {
            EXPECT_EQ(boxes.texts, std::vector<std::string>{c.message});
            EXPECT_FALSE(std::filesystem::exists(f.warnSetIni()));
            EXPECT_TRUE(frame.messages.empty());
            EXPECT_TRUE(dlg().isVisible()) << "a refused value keeps the dialog open";
            continue;
        }
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_FALSE(dlg().isVisible());
        for (int i = 0; i < 5; ++i) {
            const std::string in = c.input[i];
            // The optional is compared with a string, so a missing key fails: every key is
            // written, off conditions as empty and the ratio as its combo index.
            EXPECT_EQ(key(kName, kKeys[i]), in) << kKeys[i] << " is written, empty when off";
        }
        ASSERT_EQ(frame.messages.size(), 1u);
        EXPECT_EQ(frame.messages[0].message, FrameMessage::CommandBus);
        EXPECT_EQ(frame.messages[0].code, Command::UpdateConditions);
        EXPECT_EQ(frame.messages[0].text, kName);
    }
}

TEST_F(WarnSetTest, EverythingOffWritesEmptyKeysAndClearsConditions)
{
    open();
    dlg().OnSave();
    Settle();
    // With nothing on, all five keys are still written, each empty, and the command sent is
    // ClearConditions rather than UpdateConditions.
    for (const char* k : kKeys)
        EXPECT_EQ(key(kName, k), "") << k;
    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_EQ(frame.messages[0].code, Command::ClearConditions);
}

TEST_F(WarnSetTest, NameTheSettingsFileCannotHoldKeepsTheDialogOpen)
{
    // Each of these names makes Save leave the dialog open, send no command and create no file.
    for (const std::string& name : {std::string(), std::string("A]B"), std::string("A\nB")}) {
        frame.messages.clear();
        open(name);
        set(CWarnSetDlg::High, "10.6");
        dlg().OnSave();
        Settle();
        EXPECT_TRUE(dlg().isVisible());
        EXPECT_TRUE(frame.messages.empty());
        EXPECT_FALSE(std::filesystem::exists(f.warnSetIni()));
    }
}

TEST_F(WarnSetTest, LoadStockShowsTheSavedConditions)
{
    Ini::WriteString(f.warnSetIni(), kName, "High", "10.6");
    // Low written as empty reads as off with a read-only edit, while VolumeRatio 4 checks the box
    // and selects combo index 4.
    Ini::WriteString(f.warnSetIni(), kName, "Low", "");
    Ini::WriteString(f.warnSetIni(), kName, "VolumeRatio", "4");
    f.frame->ShowWarningSetDlg(std::string(kName) + "|10.50");
    EXPECT_TRUE(dlg().isVisible());
    EXPECT_EQ(dlg().Name(), kName);
    EXPECT_EQ(dlg().Price(), "10.50");
    EXPECT_TRUE(dlg().Check(CWarnSetDlg::High)->isChecked());
    EXPECT_FALSE(dlg().Edit(CWarnSetDlg::High)->isReadOnly());
    EXPECT_EQ(dlg().Edit(CWarnSetDlg::High)->text(), "10.6");
    EXPECT_FALSE(dlg().Check(CWarnSetDlg::Low)->isChecked());
    EXPECT_TRUE(dlg().Edit(CWarnSetDlg::Low)->isReadOnly());
    EXPECT_TRUE(dlg().Check(CWarnSetDlg::VolumeRatio)->isChecked());
    EXPECT_TRUE(dlg().Combo().isEnabled());
    EXPECT_EQ(dlg().Combo().currentIndex(), 4);

    // A stock without a volume-ratio setting shows none, not the previous stock's.
    f.frame->ShowWarningSetDlg("平安银行|12.01");
    EXPECT_FALSE(dlg().Check(CWarnSetDlg::High)->isChecked());
    EXPECT_EQ(dlg().Edit(CWarnSetDlg::High)->text(), "");
    EXPECT_FALSE(dlg().Combo().isEnabled());
    EXPECT_EQ(dlg().Combo().currentIndex(), -1);
    EXPECT_EQ(dlg().Combo().currentText(), "");

    // Without "|" the whole text is the price.
    f.frame->ShowWarningSetDlg("12.01");
    EXPECT_EQ(dlg().Name(), "");
    EXPECT_EQ(dlg().Price(), "12.01");
}

TEST_F(WarnSetTest, CheckBoxesSwitchTheirValues)
{
    open();
    QLineEdit* edit = dlg().Edit(CWarnSetDlg::Percent);
    // Typing into a condition that is off changes nothing; switching it on sets its Flag to 1, and
    // switching it off again sets 0, clears the text and makes the edit read-only.
    QTest::keyClicks(edit, "3");
    EXPECT_EQ(edit->text(), "") << "read-only while off";
    set(CWarnSetDlg::Percent, "3.5");
    EXPECT_EQ(dlg().Flag(CWarnSetDlg::Percent), 1);
    dlg().Check(CWarnSetDlg::Percent)->click();
    EXPECT_EQ(dlg().Flag(CWarnSetDlg::Percent), 0);
    EXPECT_EQ(edit->text(), "");
    EXPECT_TRUE(edit->isReadOnly());

    dlg().Check(CWarnSetDlg::VolumeRatio)->click();
    dlg().Combo().setCurrentIndex(2);
    // Turning volume ratio off disables the combo and drops its choice.
    dlg().Check(CWarnSetDlg::VolumeRatio)->click();
    EXPECT_FALSE(dlg().Combo().isEnabled());
    EXPECT_EQ(dlg().Combo().currentIndex(), -1);
}

TEST_F(WarnSetTest, ClearWritesNothingAndStaysOpen)
{
    Ini::WriteString(f.warnSetIni(), kName, "High", "10.6");
    open();
    // Clear resets the fields and tells the frame to clear the stock's conditions, but leaves the
    // ini and the dialog as they are; Close after it sends nothing.
    dlg().OnClear();
    Settle();
    EXPECT_TRUE(dlg().isVisible());
    EXPECT_FALSE(dlg().Check(CWarnSetDlg::High)->isChecked());
    EXPECT_EQ(dlg().Edit(CWarnSetDlg::High)->text(), "");
    EXPECT_EQ(key(kName, "High"), "10.6");
    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_EQ(frame.messages[0].code, Command::ClearConditions);
    EXPECT_EQ(frame.messages[0].text, kName);

    dlg().OnClose();
    EXPECT_FALSE(dlg().isVisible());
    EXPECT_EQ(frame.messages.size(), 1u);
}

TEST_F(WarnSetTest, DraggingTheBackgroundMovesTheDialog)
{
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg()));
    const QPoint before = dlg().pos();
    QTest::mousePress(&dlg(), Qt::LeftButton, {}, QPoint(100, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 50), dlg().mapToGlobal(QPointF(130, 50)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&dlg(), &move);
    QTest::mouseRelease(&dlg(), Qt::LeftButton, {}, QPoint(130, 50));
    // The press at (100, 10) and the move to (130, 50) shift the dialog by the same (30, 40).
    EXPECT_EQ(dlg().pos(), before + QPoint(30, 40));
}
