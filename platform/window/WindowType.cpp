/*
 * Sets a window's _NET_WM_WINDOW_TYPE over a connection opened for the call and closed before
 * returning. A window id is known to the whole server, so the window may have been created on
 * another connection.
 */
#include "platform/window/WindowType.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

xcb_atom_t internAtom(xcb_connection_t* conn, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    // A failed intern yields XCB_ATOM_NONE rather than an error.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

} // namespace

bool SetWindowKind(unsigned long window, WindowKind kind)
{
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return false;
    }
    // Most specific first; a window manager takes the first type it knows.
    std::vector<const char*> names;
    if (kind == WindowKind::Dock)
        names = {"_NET_WM_WINDOW_TYPE_DOCK"};
    else
        names = {"_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_UTILITY"};
    std::vector<xcb_atom_t> atoms;
    for (const char* name : names)
        atoms.push_back(internAtom(conn, name));
    const xcb_atom_t property = internAtom(conn, "_NET_WM_WINDOW_TYPE");
    // The checked request, together with xcb_request_check, waits for the server's answer, so a
    // refused change is seen before the connection closes.
    const xcb_void_cookie_t cookie = xcb_change_property_checked(
        conn, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window), property, XCB_ATOM_ATOM, 32,
        static_cast<std::uint32_t>(atoms.size()), atoms.data());
    xcb_generic_error_t* error = xcb_request_check(conn, cookie);
    // An unknown property atom also counts as failure, whatever the request check returned.
    const bool ok = error == nullptr && property != XCB_ATOM_NONE;
    std::free(error);
    xcb_disconnect(conn);
    return ok;
}
