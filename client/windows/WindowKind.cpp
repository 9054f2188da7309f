/*
 * Sets a window's kind for the window manager only on X11, through its native id.
 */
#include "client/windows/WindowKind.h"

#include <QGuiApplication>
#include <QWidget>

void ApplyWindowKind(QWidget* window, WindowKind kind)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    SetWindowKind(static_cast<unsigned long>(window->winId()), kind);
}
