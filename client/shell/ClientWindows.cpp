#include "client/shell/ClientWindows.h"

#include "client/app/FrameWindows.h"
#include "client/shell/MainFrame.h"

void CreateClientWindows(CMainFrame& frame, FrameWindows& windows)
{
    (void)frame;
    (void)windows;
}
