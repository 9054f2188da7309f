#pragma once

class CMainFrame;
struct FrameWindows;

// Creates the client's member windows, hidden, as children of the frame, and plugs them into
// the frame's ports.
void CreateClientWindows(CMainFrame& frame, FrameWindows& windows);
