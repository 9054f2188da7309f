/*
 * Reads and sets window positions through one shared X connection, created on first use by
 * display() and guarded by displayMutex for each call. OnScreen asks for the geometry and then
 * translates the window's origin to root coordinates. MoveTo sends a configure request and flushes
 * it without waiting for any reply.
 */
#include "platform/windowpos/WindowPosition.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace WindowPosition {
namespace {

struct Display
{
    xcb_connection_t* conn = nullptr;
    Display()
    {
        // Without DISPLAY no connection is attempted and conn stays null, so both calls fail at
        // once.
        if (!std::getenv("DISPLAY"))
            return;
        conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn)) {
            xcb_disconnect(conn);
            conn = nullptr;
        }
    }
    ~Display()
    {
        if (conn)
            xcb_disconnect(conn);
    }
};

Display& display()
{
    static Display shared;
    return shared;
}

std::mutex& displayMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

std::optional<Rect> OnScreen(unsigned long window)
{
    std::lock_guard<std::mutex> lock(displayMutex());
    xcb_connection_t* conn = display().conn;
    if (!conn || window == 0)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window);
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(conn, xcb_get_geometry(conn, id), nullptr);
    if (!geometry)
        return std::nullopt;
    Rect r;
    r.width = geometry->width;
    r.height = geometry->height;
    // The geometry's x and y are relative to the parent, which under a reparenting window manager
    // is its frame, so the origin is translated to the root instead.
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    xcb_translate_coordinates_reply_t* moved = xcb_translate_coordinates_reply(
        conn, xcb_translate_coordinates(conn, id, root, 0, 0), nullptr);
    if (!moved)
        return std::nullopt;
    r.x = moved->dst_x;
    r.y = moved->dst_y;
    std::free(moved);
    return r;
}

bool MoveTo(unsigned long window, int x, int y)
{
    std::lock_guard<std::mutex> lock(displayMutex());
    xcb_connection_t* conn = display().conn;
    if (!conn || window == 0)
        return false;
    const uint32_t place[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
    xcb_configure_window(conn, static_cast<xcb_window_t>(window),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    // Success only means the request was written out; the window manager may still place the
    // window elsewhere.
    return xcb_flush(conn) > 0;
}

} // namespace WindowPosition
