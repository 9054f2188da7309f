#include "client/shell/MERIDEXApp.h"

#include "base/files/ProgramFolder.h"
#include "base/ini/IniFile.h"
#include "client/api/VersionCheck.h"
#include "client/app/AppMessageBox.h"
#include "client/shell/ClientWindows.h"
#include "client/shell/MainFrame.h"
#include "client/shell/SignalExit.h"
#include "client/shell/ToggleChannel.h"
#include "client/web/ImpIDispatch.h"
#include "platform/process/ProcessList.h"
#include "platform/process/ProgramStarter.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

void ChooseDisplayPlatform(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return;
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen && *chosen)
        return;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

CMERIDEXApp::CMERIDEXApp() = default;

CMERIDEXApp::~CMERIDEXApp()
{
    // The frame and its windows go while the QApplication still exists.
    m_frame.reset();
}

bool CMERIDEXApp::InitInstance()
{
    const std::string appName = QCoreApplication::applicationName().toStdString();
    // A SIGTERM while the start-up still runs ends it as cleanly as one later ends the frame.
    m_signals = std::make_unique<SignalExit>([this] {
        if (m_frame) {
            m_frame->ExitSequence();
            return;
        }
        m_stopRequested = true;
        SetMessageBoxesClosed(true);
        QCoreApplication::exit(0);
    });
    // Closing the last visible box or pop-up while the panel is hidden must not end the
    // program behind the exit sequence's back.
    QApplication::setQuitOnLastWindowClosed(false);

    const std::string folder = ProgramFolder();
    m_setIni = folder + "/Set/Set.ini";
    // The updater restarts the client by this name, also when this start ends below.
    Ini::WriteString(m_setIni, "Version", "Softname", appName);
    if (Ini::ReadString(m_setIni, "url", "page", "", 255).empty()) {
        Ini::WriteString(m_setIni, "url", "page", kDefaultBaseUrl);
        Ini::WriteString(m_setIni, "url", "home", kDefaultBaseUrl);
    }
    if (FindEarlierUserProcess(appName) > 0) {
        // Ends all the same; the running client brings its main panel forward.
        CToggleChannel::SendShow(CToggleChannel::SocketPath(), 1000);
        return false;
    }
    if (!checkVersion(folder))
        return false;
    // A signal that came during the version check's download is handled here.
    QCoreApplication::processEvents();
    if (m_stopRequested)
        return false;

    m_bridge = std::make_unique<CImpIDispatch>();
    FrameServices services = DefaultFrameServices(folder);
    services.createWindows = CreateClientWindows;
    services.pageBridge = m_bridge.get();
    m_frame = std::make_unique<CMainFrame>(std::move(services));
    CMainFrame* frame = m_frame.get();
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, frame,
                     [frame] { frame->ExitSequence(); });
    if (!m_frame->Create() || m_stopRequested) {
        m_frame.reset();
        return false;
    }
    m_frame->hide();
    // No earlier client of this user runs (see above), so the socket is ours.
    m_toggle = new CToggleChannel(m_frame.get());
    m_toggle->Listen(CToggleChannel::SocketPath());
    return true;
}

bool IsToggleRequest(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--toggle") == 0)
            return true;
    return false;
}

int SendToggleRequest(int argc, char** argv)
{
    // No display is needed to pass the request on.
    QCoreApplication app(argc, argv);
    return CToggleChannel::SendToggle(CToggleChannel::SocketPath()) ? 0 : 1;
}

bool CMERIDEXApp::checkVersion(const std::string& folder)
{
    float installed = 0;
    float latest = 0;
    ApiContext ctx;
    ctx.programFolder = folder;
    const int result = CheckVersion(
        installed, latest,
        [](const std::string& text) { ShowMessageBox(nullptr, QString::fromStdString(text)); },
        ctx);
    if (result == 3)
        return false;
    if (result != 1)
        return true;
    char prompt[256];
    std::snprintf(prompt, sizeof prompt, "程序需要更新，当前版本%.2f，最新版本%.2f，是否更新程序？",
                  static_cast<double>(installed) + 1.0, static_cast<double>(latest) + 1.0);
    if (AskOkCancel(nullptr, QString::fromUtf8(prompt)) == kBoxOk &&
        !StartDetached(folder + "/Update", {"RunAsAdmin"}, folder))
        ShowMessageBox(nullptr, QStringLiteral("文件损坏，请重新安装程序！"));
    // The client never runs while a newer release is announced; the updater restarts it.
    return false;
}
