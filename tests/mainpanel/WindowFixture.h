/*
 * Shared setup for the window tests: one QApplication for the process, an event pump for waiting
 * on asynchronous results, a recorder of posted frame messages, and the WindowTest fixture.
 * WindowTest starts a service process per test suite. For each test it builds a program folder
 * with the skin, the service's database and a Set.ini pointing at the service. It then makes that
 * folder current and routes message boxes into boxes. TearDown restores both the folder and the
 * box answerer, which keeps tests independent.
 */
#pragma once

#include "base/ini/IniFile.h"
#include "client/app/AppMessageBox.h"
#include "client/app/FrameEvent.h"

#include "tests/support/ServiceProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

inline QApplication& WindowTestApp()
{
    // argc and argv are static because QApplication keeps referring to them for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "mainpanel_window_tests";
    static char* argv[] = {name, nullptr};
    // Created once, on the first call, and never deleted, so every test in the process shares it.
    static QApplication* app = [] {
        // Without a display, the offscreen platform lets windows be created headless; a platform
        // that is already set is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
            qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The web panels' browser: as root it runs only without its sandbox, and without a GPU.
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
        // Must be set before the application object exists, which is why it sits inside this
        // one-time initialiser.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs the event loop until `done` holds, at most `seconds`.
inline bool PumpUntil(const std::function<bool()>& done, int seconds = 20)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Each round handles events for at most 10 ms and then sleeps 5 ms, so timers and work posted
    // from other threads get a chance to arrive.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // done is asked once more, so a condition met right at the deadline still counts.
    return done();
}

// Receives the private messages a window posts (to the main panel or the frame).
class MessageRecorder : public QObject
{
public:
    struct Message
    {
        int message;
        int code;
        QString text;
    };
    std::vector<Message> messages;
    bool has(int message, int code) const
    {
        for (const Message& m : messages)
            if (m.message == message && m.code == code)
                return true;
        return false;
    }

protected:
    bool event(QEvent* e) override
    {
        // Only FrameEvents are recorded and consumed; every other event goes to QObject as usual.
        if (e->type() == FrameEvent::eventType()) {
            const auto* f = static_cast<FrameEvent*>(e);
            messages.push_back({f->message(), f->code(), f->text()});
            return true;
        }
        return QObject::event(e);
    }
};

// A program folder with the skin and Set.ini pointing at one local service for the whole
// test executable; the current folder is the program folder while a test runs. Message
// boxes are answered by `boxAnswer` and recorded.
class WindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        WindowTestApp();
        // One service serves all tests of the suite; each test checks that it is still running.
        s_service = new ServiceProcess();
    }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_service->running());
        namespace fs = std::filesystem;
        m_previousDir = fs::current_path().string();
        // Copy errors go into ec and are not checked, so a missing skin or database does not stop
        // SetUp.
        std::error_code ec;
        fs::copy(std::string(MERIDEX_SOURCE_DIR_TEXT) + "/skin", m_app.file("skin"),
                 fs::copy_options::recursive, ec);
        fs::create_directory(m_app.file("Set"));
        fs::copy_file(s_service->folder().file("data/meridex.db"), m_app.file("meridex.db"), ec);
        // All three url keys point at the local service.
        for (const char* key : {"home", "page", "main"})
            Ini::WriteString(setIni(), "url", key, s_service->base());
        Ini::WriteString(setIni(), "Version", "name", "MERIDEX");
        Ini::WriteString(setIni(), "Version", "channel", "c42");
        // Set only after the files are in place, so relative paths such as skin/... resolve inside
        // the program folder.
        fs::current_path(m_app.path());
        // Each box is recorded and answered with boxAnswer, which a test may change before the box
        // appears.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.text;
            return boxAnswer;
        });
    }
    void TearDown() override
    {
        // The answerer captures this, so it is cleared before the fixture goes away.
        SetMessageBoxAnswerer({});
        std::filesystem::current_path(m_previousDir);
    }
    std::string setIni() const { return m_app.file("Set/Set.ini"); }
    std::string folder() const { return m_app.path(); }

    static ServiceProcess* s_service;
    TempFolder m_app;
    std::string m_previousDir;
    QStringList boxes;
    int boxAnswer = kBoxOk;
};

// Inline, so the header can be included by several test files without duplicate definitions.
inline ServiceProcess* WindowTest::s_service = nullptr;
