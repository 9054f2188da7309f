#pragma once

#include <cstdint>
#include <memory>

// A key combination grabbed on the X server's root window, so that its presses reach this
// program whichever window has the focus. It keeps a display connection of its own: the owner
// watches Fd() for input and then calls TakePresses().
class GlobalHotKey
{
public:
    // Modifier masks of the X protocol.
    static constexpr std::uint16_t kAlt = 1u << 3; // Mod1
    static constexpr std::uint32_t kKeysymF10 = 0xffc7;

    // Connects to the display named by DISPLAY; without one every Grab fails.
    GlobalHotKey();
    ~GlobalHotKey();
    GlobalHotKey(const GlobalHotKey&) = delete;
    GlobalHotKey& operator=(const GlobalHotKey&) = delete;

    // Grabs `keysym` with `modifiers`, also with NumLock and CapsLock on (four grabs, each
    // checked). True when all of them were granted; otherwise (another client holds the
    // combination, no display, no key for the symbol) nothing stays grabbed.
    bool Grab(std::uint32_t keysym, std::uint16_t modifiers);
    void Ungrab();
    bool Grabbed() const;

    // The connection's descriptor, -1 without a display.
    int Fd() const;
    // Reads what the server has sent; the number of presses of the grabbed key since the last
    // call.
    int TakePresses();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
