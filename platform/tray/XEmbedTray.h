#pragma once

#include <memory>

// Tells whether an XEmbed notification area (a system tray owning the selection
// _NET_SYSTEM_TRAY_S<screen>) runs on the display. One display connection, kept open, so
// that asking again costs one round trip.
class XEmbedTrayProbe
{
public:
    XEmbedTrayProbe(); // the display named by DISPLAY
    ~XEmbedTrayProbe();
    XEmbedTrayProbe(const XEmbedTrayProbe&) = delete;
    XEmbedTrayProbe& operator=(const XEmbedTrayProbe&) = delete;

    // False without a display.
    bool Present();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
