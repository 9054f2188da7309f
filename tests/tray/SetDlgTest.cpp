/*
 * Tests the settings dialog. It covers loading the switches from Set.ini once; the effects of OK,
 * Cancel, Enter, Escape and close; writing the switches, reporting a failed write and sending a
 * reload to the frame; the autostart desktop entry under XDG_CONFIG_HOME; sound preview on a
 * worker thread; and dragging. The fixture builds a TestFrame with a real CSetDlg and CTrayIcon,
 * whose tip text shows the switches the frame acts on. The dialog gets a HeldPlayback, so each
 * preview blocks until the test releases it. XDG_CONFIG_HOME points at a fresh temporary folder
 * for each test and is unset in TearDown.
 */
#include "client/windows/SetDlg.h"

#include "TrayFixture.h"

#include "client/app/AppMessageBox.h"
#include "client/app/FrameEvent.h"

#include "client/shell/Trayicon.h"
#include "controls/ImgBut.h"
#include "controls/NewBitComboBox.h"
#include "platform/autostart/Autostart.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScreen>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

namespace {

// A file that cannot be opened gives empty text, which the autostart checks compare against.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A playback that lasts until the test lets it end, recording what was played.
struct HeldPlayback
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> started;
    int released = 0;

    // Each call takes a ticket equal to the number of playbacks started before it, records its
    // path, wakes any waiters, and then blocks until Release has been called more times than its
    // ticket or until stop is set. For example, the first playback (ticket 0) ends after one
    // Release, and the second (ticket 1) ends after two.
    CSoundPreview::PlayFunction Function()
    {
        return [this](const std::string& path, const std::atomic<bool>& stop) {
            std::unique_lock<std::mutex> lock(mutex);
            const std::size_t mine = started.size();
            started.push_back(path);
            changed.notify_all();
            changed.wait(lock, [&] { return released > static_cast<int>(mine) || stop; });
        };
    }
    // Counting and notifying under the mutex means a waiting playback cannot miss the change
    // between checking and sleeping.
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++released;
        changed.notify_all();
    }
    std::vector<std::string> Started()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return started;
    }
};

class SetDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_DISPLAY();
        // The optional lets the temporary folder be made in SetUp, after the display check, with a
        // fresh folder for each test.
        config.emplace();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config->path()));
    }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

    // The frame with the real settings dialog and tray icon (its tip shows what 10003 did).
    void Start()
    {
        client =
            std::make_unique<TestFrame>(program.folder, [this](CMainFrame& f, FrameWindows& w) {
                // Every preview the dialog starts runs through the held playback, so the tests
                // control when it ends.
                dialog = new CSetDlg(f, &f, playback.Function());
                w.settings = dialog;
                tray = new CTrayIcon(&f, f.Switches(), program.folder);
                w.tray = tray;
            });
    }
    // Only a press is sent, straight to the dialog; the dialog's reaction to Enter and Escape is
    // handled on the press.
    void Key(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog, &press);
    }
    std::string Read(const char* section, const char* key)
    {
        // The "(none)" default tells a missing key apart from an empty value; values are read with
        // at most 255 characters.
        return Ini::ReadString(program.setIni, section, key, "(none)", 255);
    }

    ProgramFolderFixture program;
    std::optional<TempFolder> config;
    HeldPlayback playback;
    std::unique_ptr<TestFrame> client;
    CSetDlg* dialog = nullptr;
    CTrayIcon* tray = nullptr;
};

TEST_F(SetDlgTest, LoadsTheSwitchesOnce)
{
    // nSound 2 selects the third sound, and user/auto 1 checks IDC_AUTO. IDC_ICON and IDC_KEY come
    // out checked from their defaults and the fixture's boss key.
    Ini::WriteString(program.setIni, "WarnSet", "bSoundCheck", "0");
    Ini::WriteString(program.setIni, "WarnSet", "nSound", "2");
    Ini::WriteString(program.setIni, "user", "auto", "1");
    Start();
    const std::pair<int, bool> expected[] = {
        {CSetDlg::IDC_ICON, true}, {CSetDlg::IDC_SOUND, false}, {CSetDlg::IDC_RUN, false},
        {CSetDlg::IDC_KEY, true},  {CSetDlg::IDC_AUTO, true},   {CSetDlg::IDC_NOTIFY, false}};
    for (const auto& [id, checked] : expected)
        EXPECT_EQ(dialog->CheckBox(id)->isChecked(), checked) << id;
    EXPECT_EQ(dialog->SoundList()->currentIndex(), 2);
    // The four entries come from the four SoundPath keys that ProgramFolderFixture writes.
    EXPECT_EQ(dialog->SoundList()->count(), 4);
    EXPECT_EQ(dialog->SoundList()->itemText(0).toStdString(), " .提示音一");
    EXPECT_EQ(dialog->BossKeyText().toStdString(), "Alt+F10");
    EXPECT_EQ(dialog->size(), QSize(359, 397));
    // The start-up selection plays nothing.
    EXPECT_TRUE(playback.Started().empty());
    // Later changes of the file do not reach the open dialog.
    Ini::WriteString(program.setIni, "WarnSet", "bIconCheck", "0");
    dialog->ShowAgain();
    // The file now says 0, but the checkbox still shows what was loaded when the dialog was built.
    EXPECT_TRUE(dialog->CheckBox(CSetDlg::IDC_ICON)->isChecked());
}

// Whatever the file holds, the dialog shows the switches the frame acts on, and OK without a
// change leaves them as they are.
TEST_F(SetDlgTest, ShowsTheSwitchesInForceAndAnUntouchedOkKeepsThem)
{
    const std::string source = std::getenv("MERIDEX_SOURCE_DIR");
    const struct
    {
        const char* name;
        std::function<void(const std::string&)> prepare;
    } cases[] = {
        {"no WarnSet section", [](const std::string&) {}},
        {"the installed Set.ini",
         [&](const std::string& ini) {
             std::filesystem::copy_file(source + "/install/Set/Set.ini", ini,
                                        std::filesystem::copy_options::overwrite_existing);
         }},
        {"every switch off",
         [](const std::string& ini) {
             for (const char* key : {"bIconCheck", "bSoundCheck", "bRunCheck", "bKeyCheck"})
                 Ini::WriteString(ini, "WarnSet", key, "0");
         }},
    };
    // Each case gets a fresh program folder, and the fixture's folder and Set.ini fields are
    // pointed at it, so Start and Read both use the prepared file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client.reset();
        ProgramFolderFixture fresh;
        program.setIni = fresh.setIni;
        program.folder = fresh.folder;
        c.prepare(fresh.setIni);
        Start();
        const FrameSwitches before = client->frame->Switches();
        // Expected states come from the frame's own switches rather than from the file, so
        // defaults the frame applies to missing keys are checked too.
        const std::pair<int, int> shown[] = {{CSetDlg::IDC_ICON, before.bIconCheck},
                                             {CSetDlg::IDC_SOUND, before.bSoundCheck},
                                             {CSetDlg::IDC_RUN, before.bRunCheck},
                                             {CSetDlg::IDC_KEY, before.bKeyCheck}};
        for (const auto& [id, inForce] : shown)
            EXPECT_EQ(dialog->CheckBox(id)->isChecked(), inForce != 0) << id;
        // The tip and the model's checks are recorded before OK, so any change that an untouched
        // OK causes would show up below.
        const QString tip = tray->TipText();
        const int iconCheck = client->frame->Model().Warnings().IconCheck();
        const int soundCheck = client->frame->Model().SoundCheck();
        dialog->OnOK();
        Drain();
        EXPECT_EQ(tray->TipText(), tip);
        EXPECT_EQ(client->frame->Model().Warnings().IconCheck(), iconCheck);
        EXPECT_EQ(client->frame->Model().SoundCheck(), soundCheck);
        EXPECT_EQ(client->frame->Switches().bKeyCheck, before.bKeyCheck);
        client.reset();
        program.setIni.clear();
    }
}

TEST(InstalledSettings, CarryEverySwitchWithItsValue)
{
    // Reads the Set.ini shipped in the source tree directly, with no fixture.
    const std::string ini = std::string(std::getenv("MERIDEX_SOURCE_DIR")) + "/install/Set/Set.ini";
    const std::pair<const char*, const char*> expected[] = {{"bIconCheck", "1"},
                                                            {"bSoundCheck", "1"},
                                                            {"nSound", "0"},
                                                            {"bRunCheck", "0"},
                                                            {"bKeyCheck", "1"}};
    for (const auto& [key, value] : expected)
        EXPECT_EQ(Ini::ReadString(ini, "WarnSet", key, "(none)", 255), value) << key;
}

TEST_F(SetDlgTest, CancelKeepsTheChangeForTheNextOkWhichWritesAndReloads)
{
    Ini::WriteString(program.setIni, "WarnSet", "bSoundCheck", "1");
    Ini::WriteString(program.setIni, "WarnSet", "bPOPCheck", "1");
    Start();
    // Section 2 is the third line of the tip, the one for the alert sound.
    EXPECT_EQ(tray->TipText().section(QLatin1Char('\n'), 2, 2).toStdString(), "预警提示音：开启  ");
    client->frame->OnCommand(Command::ShowSettings, {});
    ASSERT_TRUE(dialog->isVisible());
    // Cancel hides without writing, but the unchecked sound box stays for the next showing.
    dialog->CheckBox(CSetDlg::IDC_SOUND)->click();
    dialog->Button(CSetDlg::IDC_CANCEL)->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Read("WarnSet", "bSoundCheck"), "1");
    EXPECT_FALSE(dialog->CheckBox(CSetDlg::IDC_SOUND)->isChecked());

    dialog->ShowAgain();
    // This OK writes both the sound change kept from the cancelled round and the key change, along
    // with the other switches shown in the table below.
    dialog->CheckBox(CSetDlg::IDC_KEY)->click();
    dialog->Button(CSetDlg::IDC_OK)->click();
    EXPECT_FALSE(dialog->isVisible());
    const std::pair<const char*, const char*> written[] = {
        {"bIconCheck", "1"}, {"bSoundCheck", "0"}, {"bRunCheck", "0"},
        {"bKeyCheck", "0"},  {"nSound", "0"},      {"bPOPCheck", "1"}};
    for (const auto& [key, value] : written)
        EXPECT_EQ(Read("WarnSet", key), value) << key;
    EXPECT_EQ(Read("user", "auto"), "0");
    // Command 10003 reached the frame: the tip shows the new switches.
    Drain();
    // The tip changes only after Drain, because the reload reaches the frame as a queued command.
    EXPECT_EQ(tray->TipText().toStdString(),
              "鹭眸\n老板键：关闭  \n预警提示音：关闭  \n消息提示：图标闪动  ");
}

TEST_F(SetDlgTest, OkThatCannotWriteSaysSoAndStaysOpen)
{
    std::vector<QString> boxes;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return kBoxOk;
    });
    Start();
    client->frame->OnCommand(Command::ShowSettings, {});
    dialog->CheckBox(CSetDlg::IDC_SOUND)->click();
    // A read-only Set.ini makes the write fail. The mode is restored before any assertion, so a
    // failed check does not leave the file unwritable for the second OK.
    ASSERT_EQ(::chmod(program.setIni.c_str(), 0444), 0);
    dialog->Button(CSetDlg::IDC_OK)->click();
    SetMessageBoxAnswerer({});
    ::chmod(program.setIni.c_str(), 0600);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QStringLiteral("设置保存失败，请检查Set.ini是否可写！"));
    EXPECT_TRUE(dialog->isVisible());

    // The second OK writes successfully, shows no further box, and hides the dialog.
    dialog->Button(CSetDlg::IDC_OK)->click();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(dialog->isVisible());
    // The sound was on (its default) and the click switched it off.
    EXPECT_EQ(Read("WarnSet", "bSoundCheck"), "0");
}

TEST_F(SetDlgTest, EnterIsOkEscapeAndCloseOnlyHide)
{
    Start();
    dialog->ShowAgain();
    // Escape leaves the dialog open, and close hides it without writing anything, so the key is
    // still absent.
    Key(Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Read("WarnSet", "bIconCheck"), "(none)");
    dialog->ShowAgain();
    dialog->CheckBox(CSetDlg::IDC_ICON)->click();
    // Enter acts as OK: the dialog hides and the unchecked icon switch is written as 0.
    Key(Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Read("WarnSet", "bIconCheck"), "0");
}

TEST_F(SetDlgTest, StartWithTheSessionWritesAndRemovesTheAutostartEntry)
{
    Start();
    const std::string entry = config->path() + "/autostart/MERIDEX.desktop";
    dialog->CheckBox(CSetDlg::IDC_RUN)->click();
    dialog->OnOK();
    EXPECT_EQ(
        readFile(entry),
        "[Desktop Entry]\nType=Application\nName=MERIDEX\nName[zh_CN]=鹭眸\n"
        "Comment=Watch list and price alerts for the Chinese A-share market\n"
        "Comment[zh_CN]=A股自选股行情与涨跌预警\nIcon=meridex\nExec=" +
            Autostart::QuoteExecArgument(QCoreApplication::applicationFilePath().toStdString()) +
            "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    // The desktop's own checker accepts it, where it is installed.
    if (std::system("command -v desktop-file-validate >/dev/null") == 0) {
        EXPECT_EQ(std::system(("desktop-file-validate '" + entry + "'").c_str()), 0);
    }
    EXPECT_EQ(Read("WarnSet", "bRunCheck"), "1");
    dialog->CheckBox(CSetDlg::IDC_RUN)->click();
    dialog->OnOK();
    EXPECT_FALSE(std::filesystem::exists(entry));
    // Nothing to remove: no error either.
    dialog->OnOK();
    EXPECT_EQ(Read("WarnSet", "bRunCheck"), "0");

    // A configuration folder that cannot hold the entry: the switch is saved all the same.
    const std::string blocked = config->path() + "/file";
    // A plain file stands where the configuration folder should be, so no autostart folder can be
    // created below it.
    std::ofstream(blocked) << "x";
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(blocked));
    dialog->CheckBox(CSetDlg::IDC_RUN)->click();
    dialog->OnOK();
    EXPECT_EQ(Read("WarnSet", "bRunCheck"), "1");
}

TEST_F(SetDlgTest, PreviewPlaysOnAWorkerAndTheNewestChoiceAfterThePlayingOne)
{
    // Index 3 gets an empty sound path, which the test uses below to select a choice with no
    // sound.
    Ini::WriteString(program.setIni, "SoundPath", "3", "");
    Start();
    const std::string sounds = program.folder + "/skin/sound/";
    // Index 1 maps to tip2.wav because the fixture numbers the files from 1. The wait holds the
    // playback mutex until the worker has started that preview.
    dialog->SoundList()->setCurrentIndex(1);
    {
        std::unique_lock<std::mutex> lock(playback.mutex);
        ASSERT_TRUE(playback.changed.wait_for(lock, std::chrono::seconds(10),
                                              [&] { return !playback.started.empty(); }));
    }
    // While that preview still plays the dialog goes on; of two more choices the newer one
    // waits for it.
    dialog->SoundList()->setCurrentIndex(0);
    dialog->SoundList()->setCurrentIndex(2);
    EXPECT_EQ(dialog->PreviewPath(), sounds + "tip3.wav");
    EXPECT_EQ(playback.Started(), std::vector<std::string>{sounds + "tip2.wav"});
    // The first Release ends tip2 (ticket 0), and the second lets tip3 (ticket 1) end once it
    // starts.
    playback.Release();
    playback.Release();
    dialog->Preview().WaitUntilIdle();
    EXPECT_EQ(playback.Started(),
              (std::vector<std::string>{sounds + "tip2.wav", sounds + "tip3.wav"}));
    // An index without a sound: nothing plays, the choice is still taken.
    dialog->SoundList()->setCurrentIndex(3);
    dialog->Preview().WaitUntilIdle();
    EXPECT_EQ(playback.Started().size(), 2u);
    EXPECT_TRUE(dialog->PreviewPath().empty());
    dialog->OnOK();
    EXPECT_EQ(Read("WarnSet", "nSound"), "3");
}

TEST_F(SetDlgTest, DraggedByItsSurface)
{
    Start();
    dialog->ShowAgain();
    ASSERT_TRUE(
        WaitFor([&] { return dialog->isVisible() && dialog->windowHandle()->isExposed(); }));
    const QPoint start = dialog->pos();
    const QPoint grip = dialog->mapToGlobal(QPoint(20, 20));
    Xdotool({QStringLiteral("mousemove"), QString::number(grip.x()), QString::number(grip.y()),
             QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
             QString::number(grip.x() + 60), QString::number(grip.y() + 40),
             QStringLiteral("mouseup"), QStringLiteral("1")});
    // The dialog moves by the same 60 by 40 pixels as the pointer did while the button was held.
    EXPECT_TRUE(WaitFor([&] { return dialog->pos() == start + QPoint(60, 40); }));
    const QByteArray shots = qgetenv("MERIDEX_TRAY_SHOTS");
    if (!shots.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shots) +
                                                             QStringLiteral("/settings.png"));
}

TEST(AutostartEntry, ExecArgumentQuoting)
{
    // Each path is wrapped in double quotes and each percent sign is doubled. The characters $,
    // backtick, double quote and backslash get a backslash that is itself escaped once more, which
    // gives two backslashes (four for a backslash itself). A path with a line break cannot be
    // quoted and gives empty text.
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/MERIDEX/MERIDEX", "\"/opt/MERIDEX/MERIDEX\""},
        {"/home/a b/MERIDEX", "\"/home/a b/MERIDEX\""},
        {"/x/100%/M", "\"/x/100%%/M\""},
        {"/x/$HOME/`id`/M", "\"/x/\\\\$HOME/\\\\`id\\\\`/M\""},
        {"/x/\"q\"/M", "\"/x/\\\\\"q\\\\\"/M\""},
        {"/x/back\\slash", "\"/x/back\\\\\\\\slash\""},
        {"/x/line\nbreak", ""},
    };
    for (const auto& [path, quoted] : cases)
        EXPECT_EQ(Autostart::QuoteExecArgument(path), quoted) << path;
    // A relative program path is refused, so no entry is written.
    EXPECT_FALSE(Autostart::WriteEntry("MERIDEX", "relative/MERIDEX"));
}

} // namespace
