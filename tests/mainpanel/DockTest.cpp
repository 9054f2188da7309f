// The main panel docked and slid for real: an X server of its own with a window manager, so
// the work area and the stacking are real, and the pointer driven by xdotool.
#include "client/windows/BriefDlg.h"
#include "controls/NewBitComboBox.h"

#include "PanelFixture.h"
#include "tests/support/OwnDisplay.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

bool Shell(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// An X server of the test's own with openbox on it; the application connects there.
class DisplayWithWindowManager : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_display = std::make_unique<OwnDisplay>();
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    void TearDown() override { m_display.reset(); }
    static bool s_ready()
    {
        return instance && instance->m_display && instance->m_display->error().empty();
    }
    static DisplayWithWindowManager* instance;

private:
    std::unique_ptr<OwnDisplay> m_display;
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

// A window as the X server has it (xwininfo), not as Qt believes it is.
QRect OnServer(WId window)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    info.waitForFinished(5000);
    const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
    const auto value = [&](const char* label) {
        const int at = text.indexOf(QLatin1String(label));
        return at < 0 ? -1
                      : text.mid(at + int(qstrlen(label)))
                            .section(QLatin1Char('\n'), 0, 0)
                            .trimmed()
                            .toInt();
    };
    return QRect(value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
                 value("Height:"));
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
        makeStockDb(m_app.file("meridex.db"));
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
        ASSERT_TRUE(PumpUntil([&] { return panel->geometry().topLeft() == QPoint(600, 300); }))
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
        // Pressed only once the server has the panel there: Qt knows where it asked the panel
        // to go before a busy window manager has put it there, and a press on the root window
        // drags nothing.
        ASSERT_TRUE(PumpUntil([&] { return OnServer(panel->winId()).contains(grip); }))
            << "the panel is at " << OnServer(panel->winId()).y() << " on the server";
        Pointer("move", grip.x(), grip.y());
        Pointer("mousedown");
        Pointer("move", 700, 500);
        Pointer("move", x, y);
        ASSERT_TRUE(PumpUntil([&] { return QCursor::pos() == QPoint(x, y); }));
        // The panel has taken the last move: it hangs at the pointer, or docked under it (a
        // dock kept from an earlier drag lies elsewhere, so the release does not come early).
        ASSERT_TRUE(PumpUntil([&] {
            return panel->geometry().topLeft() + QPoint(100, 25) == QPoint(x, y) ||
                   (panel->DockSide() != BriefDock::None &&
                    panel->geometry().contains(QPoint(x, y)));
        })) << "pressed at "
            << grip.x() << "," << grip.y() << "; panel at " << panel->x() << "," << panel->y()
            << " docked " << int(panel->DockSide()) << (panel->Sliding() ? " sliding" : "");
        Pointer("mouseup");
        PumpUntil([] { return false; }, 0);
    }
    int top() const { return panel->geometry().top(); }
    static void makeStockDb(const std::string& path)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const char* sql =
            "CREATE TABLE stockname(codename TEXT COLLATE NOCASE, spell TEXT COLLATE NOCASE,"
            " code TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE);"
            "INSERT INTO stockname VALUES ('600519 贵州茅台','gzmt','600519','贵州茅台'),"
            "('600036 招商银行','zsyh','600036','招商银行');";
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Shows a real box owned by the panel and returns where the server has it, with the texts
    // of its buttons.
    QRect boxOnServer(QStringList& buttons, const char* shot = nullptr)
    {
        QRect where;
        QTimer::singleShot(0, [&] {
            QWidget* box = nullptr;
            PumpUntil([&] {
                box = QApplication::activeModalWidget();
                return box && box->windowHandle() && box->windowHandle()->isExposed();
            });
            if (!box)
                return;
            PumpUntil([] { return false; }, 1); // the manager has placed and framed it
            where = OnServer(box->winId());
            for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
                buttons << b->text();
            if (shot)
                Shell("import -window root " + m_previousDir + "/" + shot);
            static_cast<QDialog*>(box)->done(0);
        });
        ShowMessageBox(panel.get(), QStringLiteral("请从列表中选择股票数据！"));
        return where;
    }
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
    ASSERT_TRUE(PumpUntil([&] { return top() == -2; })) << top();
    EXPECT_EQ(panel->DockSide(), BriefDock::Top);
    EXPECT_EQ(panel->size(), QSize(293, 513));

    // The pointer leaves: within a few hundred milliseconds only a 2-pixel strip is left
    // (openbox keeps a tenth of a window on the screen; the panel shows just its strip).
    Pointer("move", 700, 700);
    const QRect strip(600, 0, 293, 2);
    ASSERT_TRUE(PumpUntil([&] { return visibleOnScreen() == strip && !panel->Sliding(); }))
        << top();
    Shell("import -window root " + m_previousDir + "/panel_slid_away.png");
    // On the screen: the strip is painted, the row below it shows what lies under the panel.
    const auto stripOnly = [] {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QRgb ground = screen.pixel(100, 10);
        return screen.pixel(700, 0) != ground && screen.pixel(700, 10) == ground;
    };
    EXPECT_TRUE(PumpUntil(stripOnly));

    // Touching the strip brings it back.
    Pointer("move", 700, 1);
    ASSERT_TRUE(PumpUntil([&] { return top() == -2; })) << top();
    EXPECT_TRUE(panel->HideCheckRunning());
    // For a look: the whole screen with the docked panel, once it has painted.
    PumpUntil([] { return false; }, 1);
    Shell("import -window root " + m_previousDir + "/panel_docked.png");

    // Dragged away with the cursor at y = 21 it is not docked: nothing slides any more.
    dragTo(700, 21);
    ASSERT_TRUE(PumpUntil([&] { return top() == 21 - 25; })) << top();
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
    ASSERT_TRUE(PumpUntil([&] { return panel->geometry().bottom() + 1 == 1024; })) << top();
    dragTo(1260, 500);
    ASSERT_TRUE(PumpUntil([&] { return panel->geometry().right() + 1 == 1280; }));
    EXPECT_EQ(panel->DockSide(), BriefDock::Right);
    dragTo(19, 500);
    ASSERT_TRUE(PumpUntil([&] { return panel->geometry().left() == 0; }));
    EXPECT_EQ(panel->DockSide(), BriefDock::Left);
}

// Boxes open centred on the panel where the X server has it, inside the screen even when the
// panel is docked and slid away; the search list opens under the search box.
TEST_F(DockTest, BoxesAndTheSearchListOpenAtThePanel)
{
    const QRect screen(0, 0, 1280, 1024);
    const auto centredOn = [](const QRect& box, const QRect& panelRect) {
        const QPoint off = box.center() - panelRect.center();
        // The manager's title bar above the box shifts the box down by up to its height.
        return std::abs(off.x()) <= 2 && std::abs(off.y()) <= 24;
    };
    {
        QStringList buttons;
        const QRect box = boxOnServer(buttons, "box_over_panel.png");
        const QRect at = OnServer(panel->winId());
        EXPECT_EQ(at.topLeft(), QPoint(600, 300));
        EXPECT_TRUE(centredOn(box, at))
            << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        EXPECT_EQ(buttons, QStringList{QStringLiteral("确定")});
    }

    // Where the client starts: at the right edge of the screen.
    panel->PlaceAt(1280 - 300, 10);
    ASSERT_TRUE(PumpUntil([&] { return OnServer(panel->winId()).topLeft() == QPoint(980, 10); }));
    {
        QStringList buttons;
        const QRect box = boxOnServer(buttons);
        EXPECT_TRUE(screen.contains(box)) << box.x() << "," << box.y();
        EXPECT_LE(std::abs(box.center().y() - OnServer(panel->winId()).center().y()), 24);
    }

    // The search list opens right under the search box.
    CNewBitComboBox& search = panel->SearchBox();
    search.lineEdit()->setFocus();
    QTest::keyClicks(search.lineEdit(), QStringLiteral("600519"));
    ASSERT_TRUE(PumpUntil([&] { return search.view()->window()->isVisible(); }));
    PumpUntil([] { return false; }, 1);
    const QRect list = OnServer(search.view()->window()->winId());
    const QPoint under =
        OnServer(panel->winId()).topLeft() + search.mapTo(panel.get(), QPoint(0, search.height()));
    EXPECT_LE((list.topLeft() - under).manhattanLength(), 2)
        << list.x() << "," << list.y() << " under " << under.x() << "," << under.y();
    Shell("import -window root " + m_previousDir + "/search_list.png");
    search.hidePopup();

    // Docked at the top and slid away: the box is still on the screen.
    dragTo(700, 20);
    Pointer("move", 700, 700);
    ASSERT_TRUE(PumpUntil([&] { return visibleOnScreen().height() == 2 && !panel->Sliding(); }))
        << top();
    {
        QStringList buttons;
        const QRect box = boxOnServer(buttons);
        EXPECT_TRUE(screen.contains(box)) << box.x() << "," << box.y();
    }
}

// A typed code with one match is added by the first click on 添加, while its list is open.
TEST_F(DockTest, TheFirstClickOnAddAddsATypedCode)
{
    CNewBitComboBox& search = panel->SearchBox();
    search.lineEdit()->setFocus();
    QTest::keyClicks(search.lineEdit(), QStringLiteral("600036"));
    ASSERT_TRUE(PumpUntil([&] { return search.view()->window()->isVisible(); }));
    PumpUntil([] { return false; }, 1);
    const QRect add = panel->Button(CBriefDlg::IDC_ADD)->geometry();
    const QPoint click = OnServer(panel->winId()).topLeft() + add.center();
    Pointer("move", click.x(), click.y());
    Pointer("click");
    ASSERT_TRUE(PumpUntil([&] { return frame->posted(Command::AddToWatchList); }));
    EXPECT_EQ(frame->text(Command::AddToWatchList).toStdString(), "600036 招商银行\n");
    EXPECT_FALSE(search.view()->window()->isVisible());
}

// A start puts the panel where the user left it: docked at its edge when it was docked there,
// at the default place when the saved one is on no screen any more.
TEST_F(DockTest, ThePanelComesBackWhereTheUserLeftIt)
{
    const auto restart = [&] {
        panel.reset();
        panel = std::make_unique<CBriefDlg>(*frame, nullptr);
        panel->Create(0);
        panel->PlaceAt(600, 300);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    };
    dragTo(400, 500);
    const QPoint left = panel->geometry().topLeft();
    const auto saved = [&] {
        return Ini::ReadString(m_app.file("Set/Set.ini"), "Set", "BriefLeft", "", 255);
    };
    ASSERT_TRUE(PumpUntil([&] { return saved() == std::to_string(left.x()); })) << saved();
    restart();
    EXPECT_TRUE(PumpUntil([&] { return OnServer(panel->winId()).topLeft() == left; }))
        << OnServer(panel->winId()).x() << "," << OnServer(panel->winId()).y();
    EXPECT_EQ(panel->DockSide(), BriefDock::None);

    dragTo(700, 20);
    ASSERT_TRUE(PumpUntil([&] { return top() == -2; })) << top();
    ASSERT_TRUE(PumpUntil([&] {
        return Ini::ReadString(m_app.file("Set/Set.ini"), "Set", "BriefDock", "", 255) == "1";
    }));
    restart();
    EXPECT_EQ(panel->DockSide(), BriefDock::Top);
    EXPECT_TRUE(PumpUntil([&] { return top() == -2; })) << top();
    // Docked as before: it slides away once the pointer leaves it.
    Pointer("move", 700, 10);
    Pointer("move", 700, 700);
    EXPECT_TRUE(PumpUntil([&] { return visibleOnScreen().height() == 2; }));

    Ini::WriteString(m_app.file("Set/Set.ini"), "Set", "BriefLeft", "5000");
    restart();
    EXPECT_EQ(panel->DockSide(), BriefDock::None);
    EXPECT_TRUE(PumpUntil([&] { return OnServer(panel->winId()).topLeft() == QPoint(600, 300); }));
}
