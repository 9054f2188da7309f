#pragma once

#include "platform/window/WindowType.h"

class QWidget;

// Gives a top-level window its kind for the window manager (on the X11 platform; elsewhere
// nothing). Creates the native window; call before the first show.
void ApplyWindowKind(QWidget* window, WindowKind kind);
