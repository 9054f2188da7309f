/*
 * Grabs one key combination on the X root window through XCB and counts its presses. The
 * constructor opens the display connection and finds the root; if either fails, the connection
 * stays null and the methods do nothing or return false, 0 or -1. Grab maps the keysym to every
 * keycode that produces it and grabs each with four modifier variants so the lock keys do not hide
 * the hotkey; any refusal undoes all of it. The caller waits on Fd and then calls TakePresses to
 * drain the queued events.
 */
#include "platform/hotkey/GlobalHotKey.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr xcb_keysym_t kNumLock = 0xff7f;

// The modifier bit NumLock is mapped to (Mod2 on nearly every keyboard map).
std::uint16_t numLockMask(xcb_connection_t* conn, xcb_key_symbols_t* syms)
{
    // Mod2 stays when the lookups fail or NumLock sits on no modifier.
    std::uint16_t mask = XCB_MOD_MASK_2;
    xcb_keycode_t* numCodes = xcb_key_symbols_get_keycode(syms, kNumLock);
    xcb_get_modifier_mapping_reply_t* map =
        xcb_get_modifier_mapping_reply(conn, xcb_get_modifier_mapping(conn), nullptr);
    if (numCodes && map) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map);
        const int perModifier = map->keycodes_per_modifier;
        // Each of the 8 modifier rows lists keycodes_per_modifier keycodes; a row holding any
        // NumLock keycode gives its bit, and the last such row wins.
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int i = 0; i < perModifier; ++i)
                for (const xcb_keycode_t* n = numCodes; *n != XCB_NO_SYMBOL; ++n)
                    if (codes[modifier * perModifier + i] == *n)
                        mask = static_cast<std::uint16_t>(1u << modifier);
    }
    // Both replies were allocated by XCB for the caller and are released with free.
    std::free(map);
    std::free(numCodes);
    return mask;
}

} // namespace

struct GlobalHotKey::Impl
{
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    // codes are the keycodes that produce the grabbed keysym; masks are the four modifier states
    // grabbed for each of them.
    std::vector<xcb_keycode_t> codes;
    std::vector<std::uint16_t> masks;
    bool grabbed = false;

    void ungrabAll()
    {
        // Ungrabbing releases only this client's grabs, so a refused one is harmless here.
        for (xcb_keycode_t code : codes)
            for (std::uint16_t mask : masks)
                xcb_ungrab_key(conn, code, root, mask);
        xcb_flush(conn);
        codes.clear();
        masks.clear();
        grabbed = false;
    }
};

GlobalHotKey::GlobalHotKey() : m_impl(std::make_unique<Impl>())
{
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns a connection object even on failure, and it still has to be
    // disconnected.
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(conn);
        return;
    }
    m_impl->conn = conn;
    m_impl->root = it.data->root;
}

GlobalHotKey::~GlobalHotKey()
{
    if (!m_impl->conn)
        return;
    Ungrab();
    xcb_disconnect(m_impl->conn);
}

bool GlobalHotKey::Grab(std::uint32_t keysym, std::uint16_t modifiers)
{
    Impl& d = *m_impl;
    if (!d.conn || xcb_connection_has_error(d.conn))
        return false;
    // A new grab replaces the old one.
    if (d.grabbed)
        Ungrab();
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(d.conn);
    if (!syms)
        return false;
    if (xcb_keycode_t* found = xcb_key_symbols_get_keycode(syms, keysym)) {
        for (const xcb_keycode_t* c = found; *c != XCB_NO_SYMBOL; ++c)
            if (std::find(d.codes.begin(), d.codes.end(), *c) == d.codes.end())
                d.codes.push_back(*c);
        std::free(found);
    }
    const std::uint16_t numLock = numLockMask(d.conn, syms);
    xcb_key_symbols_free(syms);
    if (d.codes.empty())
        return false;
    // Example: Control plus Mod1 is 0x0C; with NumLock on Mod2 the masks are 0x0C, 0x1C, 0x0E and
    // 0x1E.
    d.masks = {modifiers, static_cast<std::uint16_t>(modifiers | numLock),
               static_cast<std::uint16_t>(modifiers | XCB_MOD_MASK_LOCK),
               static_cast<std::uint16_t>(modifiers | numLock | XCB_MOD_MASK_LOCK)};
    // All requests go out before any is checked, so the replies are awaited after the whole batch
    // rather than one by one.
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t code : d.codes)
        for (std::uint16_t mask : d.masks)
            cookies.push_back(xcb_grab_key_checked(d.conn, 0, d.root, mask, code,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(d.conn, cookie)) {
            refused = true; // BadAccess: another client holds the combination
            std::free(error);
        }
    }
    // A partial grab would fire only in some lock states, so everything is released and false
    // returned.
    if (refused) {
        d.ungrabAll();
        return false;
    }
    d.grabbed = true;
    return true;
}

void GlobalHotKey::Ungrab()
{
    // Releases whatever keycodes are recorded, even when the grab was not completed.
    if (m_impl->conn && (m_impl->grabbed || !m_impl->codes.empty()))
        m_impl->ungrabAll();
}

bool GlobalHotKey::Grabbed() const
{
    return m_impl->grabbed;
}

int GlobalHotKey::Fd() const
{
    return m_impl->conn ? xcb_get_file_descriptor(m_impl->conn) : -1;
}

int GlobalHotKey::TakePresses()
{
    Impl& d = *m_impl;
    if (!d.conn)
        return 0;
    int presses = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(d.conn)) {
        // The top bit marks events sent by another client; masking it counts those as presses too.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            // Only presses of a grabbed keycode count; every other event is read and discarded.
            if (d.grabbed &&
                std::find(d.codes.begin(), d.codes.end(), key->detail) != d.codes.end())
                ++presses;
        }
        std::free(event);
    }
    return presses;
}
