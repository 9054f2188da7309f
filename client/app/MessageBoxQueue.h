#pragma once

#include "client/app/AppMessageBox.h"

class QWidget;

// Shows a box without waiting for it, for boxes whose caller must go on at once: whatever a
// page call or a server's answer reports. A modal box there would run a nested event loop
// inside the web channel's dispatch and hold every page's calls until it closes.
// Boxes open one at a time, in the order they were asked for, each owned by its window; the
// next opens when the one before it is closed. A box equal to one that waits to be shown is
// not queued again. A box whose window is gone is dropped, and so
// is every waiting box once the program is ending. Tests that answer boxes get these too,
// at once.
void PostMessageBox(QWidget* owner, const MessageBoxRequest& request);
inline void PostMessageBox(QWidget* owner, const QString& text)
{
    PostMessageBox(owner,
                   MessageBoxRequest{
                       text, {}, MessageBoxRequest::Buttons::Ok, MessageBoxRequest::Icon::Warning});
}
