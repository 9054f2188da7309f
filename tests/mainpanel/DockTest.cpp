// The main panel docked and slid for real: an X server of its own with a window manager, so
// the work area and the stacking are real, and the pointer driven by xdotool.
#include "client/windows/BriefDlg.h"

#include "PanelFixture.h"

#include <QScreen>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t Spawn(const std::vector<std::string>& args, int outFd = -1)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (outFd >= 0)
            ::dup2(outFd, 3);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

bool Shell(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// Xvfb on a display it picks itself, openbox on it; the application connects there.
class DisplayWithWindowManager : public ::testing::Environment
{
public:
    void SetUp() override
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_xvfb =
            Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                  fds[1]);
        ::close(fds[1]);
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty())
            return;
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        m_openbox = Spawn({"openbox", "--sm-disable"});
        // Openbox announces itself on the root window once it manages windows.
        for (int i = 0; i < 200 && !m_ready; ++i) {
            m_ready =
                Shell("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'");
            if (!m_ready)
                ::usleep(50 * 1000);
        }
    }
    void TearDown() override
    {
        Stop(m_openbox);
        Stop(m_xvfb);
    }
    static bool s_ready() { return instance && instance->m_ready; }
    static DisplayWithWindowManager* instance;

private:
    pid_t m_xvfb = -1;
    pid_t m_openbox = -1;
    bool m_ready = false;
};
DisplayWithWindowManager* DisplayWithWindowManager::instance = nullptr;
const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(
    DisplayWithWindowManager::instance = new DisplayWithWindowManager);

void Pointer(const char* action, int x = 0, int y = 0)
{
    char command[160];
    if (std::string(action) == "move")
        std::snprintf(command, sizeof command, "xdotool mousemove %d %d", x, y);
    else
        std::snprintf(command, sizeof command, "xdotool %s 1", action);
    ASSERT_TRUE(Shell(command)) << command;
}

class DockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DisplayWithWindowManager::s_ready())
            GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
        WindowTestApp();
        namespace fs = std::filesystem;
        m_previousDir = fs::current_path().string();
        std::error_code ec;
        fs::copy(std::string(MERIDEX_SOURCE_DIR_TEXT) + "/skin", m_app.file("skin"),
                 fs::copy_options::recursive, ec);
        fs::create_directory(m_app.file("Set"));
        fs::current_path(m_app.path());
        frame = std::make_unique<FakeFrame>(m_app.path());
        panel = std::make_unique<CBriefDlg>(*frame, nullptr);
        panel->Create(0);
        panel->PlaceAt(600, 300);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        // A window manager that is still starting may place the first window itself.
        if (!PumpUntil([&] { return panel->geometry().topLeft() == QPoint(600, 300); }, 2))
            panel->PlaceAt(600, 300);
        ASSERT_TRUE(PumpUntil([&] { return panel->geometry().topLeft() == QPoint(600, 300); }, 5))
            << panel->geometry().x() << ", " << panel->geometry().y();
    }
    void TearDown() override
    {
        panel.reset();
        frame.reset();
        if (!m_previousDir.empty())
            std::filesystem::current_path(m_previousDir);
    }
    // Holds the panel's body at (100, 25) and drags it until the cursor is at (x, y).
    void dragTo(int x, int y)
    {
        const QPoint grip = panel->geometry().topLeft() + QPoint(100, 25);
        Pointer("move", grip.x(), grip.y());
        Pointer("mousedown");
        Pointer("move", 700, 500);
        Pointer("move", x, y);
        ASSERT_TRUE(PumpUntil([&] { return QCursor::pos() == QPoint(x, y); }, 5));
        ASSERT_TRUE(PumpUntil(
            [&] {
                return panel->geometry().topLeft() + QPoint(100, 25) == QPoint(x, y) ||
                       panel->DockSide() != BriefDock::None;
            },
            5));
        Pointer("mouseup");
        PumpUntil([] { return false; }, 0);
    }
    int top() const { return panel->geometry().top(); }
    // The part of the screen the panel covers: its window shape where the window is.
    QRect visibleOnScreen() const
    {
        return panel->mask().boundingRect().translated(panel->geometry().topLeft());
    }

    TempFolder m_app;
    std::string m_previousDir;
    std::unique_ptr<FakeFrame> frame;
    std::unique_ptr<CBriefDlg> panel;
};

} // namespace

TEST_F(DockTest, DocksAtTheTopSlidesAwayAndComesBack)
{
    dragTo(700, 20);
    ASSERT_TRUE(PumpUntil([&] { return top() == -2; }, 5)) << top();
    EXPECT_EQ(panel->DockSide(), BriefDock::Top);
    EXPECT_EQ(panel->size(), QSize(293, 513));

    // The pointer leaves: within a few hundred milliseconds only a 2-pixel strip is left
    // (openbox keeps a tenth of a window on the screen; the panel shows just its strip).
    Pointer("move", 700, 700);
    const QRect strip(600, 0, 293, 2);
    ASSERT_TRUE(PumpUntil([&] { return visibleOnScreen() == strip && !panel->Sliding(); }, 5))
        << top();
    Shell("import -window root " + m_previousDir + "/panel_slid_away.png");
    // On the screen: the strip is painted, the row below it shows what lies under the panel.
    const auto stripOnly = [] {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QRgb ground = screen.pixel(100, 10);
        return screen.pixel(700, 0) != ground && screen.pixel(700, 10) == ground;
    };
    EXPECT_TRUE(PumpUntil(stripOnly, 5));

    // Touching the strip brings it back.
    Pointer("move", 700, 1);
    ASSERT_TRUE(PumpUntil([&] { return top() == -2; }, 5)) << top();
    EXPECT_TRUE(panel->HideCheckRunning());
    // For a look: the whole screen with the docked panel, once it has painted.
    PumpUntil([] { return false; }, 1);
    Shell("import -window root " + m_previousDir + "/panel_docked.png");

    // Dragged away with the cursor at y = 21 it is not docked: nothing slides any more.
    dragTo(700, 21);
    ASSERT_TRUE(PumpUntil([&] { return top() == 21 - 25; }, 5)) << top();
    EXPECT_EQ(panel->DockSide(), BriefDock::None);
    EXPECT_FALSE(panel->HideCheckRunning());
    EXPECT_FALSE(panel->Sliding());
}

TEST_F(DockTest, DocksAtTheBottomAndTheSides)
{
    // Docked above the taskbar's height, the panel under the pointer then slides out to rest
    // on the screen's bottom edge.
    dragTo(700, 1024 - panel->TaskbarHeight() - 20);
    EXPECT_EQ(panel->DockSide(), BriefDock::Bottom);
    ASSERT_TRUE(PumpUntil([&] { return panel->geometry().bottom() + 1 == 1024; }, 5)) << top();
    dragTo(1260, 500);
    ASSERT_TRUE(PumpUntil([&] { return panel->geometry().right() + 1 == 1280; }, 5));
    EXPECT_EQ(panel->DockSide(), BriefDock::Right);
    dragTo(19, 500);
    ASSERT_TRUE(PumpUntil([&] { return panel->geometry().left() == 0; }, 5));
    EXPECT_EQ(panel->DockSide(), BriefDock::Left);
}
