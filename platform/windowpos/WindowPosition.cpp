#include "platform/windowpos/WindowPosition.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>

namespace WindowPosition {
namespace {

struct Display
{
    xcb_connection_t* conn = nullptr;
    Display()
    {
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

} // namespace

std::optional<Rect> OnScreen(unsigned long window)
{
    static Display display;
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    xcb_connection_t* conn = display.conn;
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

} // namespace WindowPosition
