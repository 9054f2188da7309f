#pragma once

#include <memory>
#include <string>

class CImpIDispatch;
class CMainFrame;
class QObject;
class SignalExit;
struct FrameServices;

// The client's application object: the start-up before any window is shown, and the objects
// that live for the whole run.
class CMERIDEXApp
{
public:
    CMERIDEXApp();
    ~CMERIDEXApp();
    CMERIDEXApp(const CMERIDEXApp&) = delete;
    CMERIDEXApp& operator=(const CMERIDEXApp&) = delete;

    // The whole start-up; the QApplication exists already. True: the frame runs and the event
    // loop should start. False: the program ends at once.
    bool InitInstance();

    CMainFrame* MainFrame() const { return m_frame.get(); }
    const std::string& SetIniPath() const { return m_setIni; }

    // Base URL of the local web service, written when `page` is empty.
    static constexpr const char* kDefaultBaseUrl = "http://127.0.0.1:8600";

private:
    bool checkVersion(const std::string& folder);

    std::string m_setIni;
    // The page bridge lives as long as the application, beyond the frame and its pages.
    std::unique_ptr<CImpIDispatch> m_bridge;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<SignalExit> m_signals;
};

// Unless the user chose a platform (QT_QPA_PLATFORM or -platform), the client runs on X11
// (XWayland on a Wayland session): it places windows at exact positions, keeps them on top
// and grabs a global key, none of which Wayland grants a client. Call before QApplication.
void ChooseDisplayPlatform(int argc, char** argv);
