/*
 * Checks for a system tray by asking the X server who owns the tray selection of the default
 * screen. The constructor connects and interns the selection atom once. On any failure it leaves
 * conn null, and Present then answers false.
 */
#include "platform/tray/XEmbedTray.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

struct XEmbedTrayProbe::Impl
{
    xcb_connection_t* conn = nullptr;
    xcb_atom_t selection = XCB_ATOM_NONE;
};

XEmbedTrayProbe::XEmbedTrayProbe() : m_impl(std::make_unique<Impl>())
{
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return;
    }
    // screenNumber comes from DISPLAY; for example, ":0.1" gives _NET_SYSTEM_TRAY_S1.
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr);
    if (!atom) {
        xcb_disconnect(conn);
        return;
    }
    m_impl->selection = atom->atom;
    std::free(atom);
    m_impl->conn = conn;
}

XEmbedTrayProbe::~XEmbedTrayProbe()
{
    if (m_impl->conn)
        xcb_disconnect(m_impl->conn);
}

bool XEmbedTrayProbe::Present()
{
    Impl& d = *m_impl;
    if (!d.conn || xcb_connection_has_error(d.conn))
        return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        d.conn, xcb_get_selection_owner(d.conn, d.selection), nullptr);
    // A selection without an owner reports XCB_WINDOW_NONE, and a failed request gives no reply;
    // both mean there is no tray.
    const bool present = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return present;
}
