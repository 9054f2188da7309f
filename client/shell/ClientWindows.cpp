#include "client/shell/ClientWindows.h"

#include "client/app/FrameWindows.h"
#include "client/shell/HotKey.h"
#include "client/shell/MainFrame.h"
#include "client/shell/Trayicon.h"
#include "client/windows/AboutDlg.h"
#include "client/windows/SetDlg.h"

void CreateClientWindows(CMainFrame& frame, FrameWindows& windows)
{
    // Settings dialog and about box: hidden, centred.
    auto* settings = new CSetDlg(frame, &frame);
    settings->CentreOnScreen();
    windows.settings = settings;
    auto* about = new CAboutDlg(frame.ProgramFolder(), &frame);
    about->CentreOnScreen();
    windows.about = about;
    // Boss key and tray icon; the frame registers and adds them.
    windows.hotKey = new CHotKey(&frame);
    windows.tray = new CTrayIcon(&frame, frame.Switches(), frame.ProgramFolder());
}
