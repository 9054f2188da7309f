/*
 * Reads the X server's view of the client's top-level windows by running xdotool, xprop and
 * xwininfo through RunCommand and parsing their text output. ClientWindows turns each window id
 * into one XWindowState, FindWindow picks one entry by name and size, and Describe formats the
 * list for failure messages. Parsing never throws on odd output: a missing property leaves an
 * empty string and a missing number becomes -1.
 */
#include "XWindows.h"

#include "Desktop.h"

#include <sstream>

namespace {

// The text after " = " on the line of `property` in xprop's output, quotes removed.
std::string propertyValue(const std::string& out, const std::string& property)
{
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // Only lines that start with the property's name and carry " = " count, so a line such as
        // "_NET_WM_STATE:  not found." is skipped and the value stays empty.
        if (line.rfind(property, 0) != 0 || line.find(" = ") == std::string::npos)
            continue;
        std::string value = line.substr(line.find(" = ") + 3);
        // Quotes are stripped only when the value both starts and ends with one: "\"abc\"" gives
        // abc, while an atom list such as _NET_WM_STATE_ABOVE stays as it is.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

int intAfter(const std::string& out, const std::string& label)
{
    const std::size_t at = out.find(label);
    // -1 marks an absent label; atoi reads the digits after the label and skips the spaces before
    // them.
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + label.size());
}

} // namespace

std::vector<XWindowState> ClientWindows()
{
    std::vector<XWindowState> windows;
    std::istringstream ids(RunCommand("xdotool search --class '^MERIDEX' 2>/dev/null"));
    unsigned long id = 0;
    // xdotool prints one decimal id per line; the loop ends at the first token that is not a
    // number.
    while (ids >> id) {
        XWindowState w;
        w.id = id;
        const std::string props = RunCommand("xprop -id " + std::to_string(id) +
                                             " _NET_WM_NAME WM_STATE _NET_WM_STATE "
                                             "_NET_WM_WINDOW_TYPE 2>/dev/null");
        w.name = propertyValue(props, "_NET_WM_NAME");
        w.netState = propertyValue(props, "_NET_WM_STATE");
        w.type = propertyValue(props, "_NET_WM_WINDOW_TYPE");
        const std::size_t state = props.find("window state: ");
        // 14 is the length of "window state: "; with no newline after it, find gives npos and
        // substr keeps the rest of the output.
        if (state != std::string::npos)
            w.wmState = props.substr(state + 14, props.find('\n', state) - state - 14);
        const std::string info = RunCommand("xwininfo -id " + std::to_string(id) + " 2>/dev/null");
        w.viewable = info.find("Map State: IsViewable") != std::string::npos;
        w.x = intAfter(info, "Absolute upper-left X:");
        w.y = intAfter(info, "Absolute upper-left Y:");
        w.width = intAfter(info, "Width:");
        w.height = intAfter(info, "Height:");
        windows.push_back(w);
    }
    return windows;
}

XWindowState FindWindow(const std::vector<XWindowState>& windows, const std::string& name,
                        int width, int height)
{
    for (const XWindowState& w : windows)
        if (w.name == name && w.viewable && w.width == width && w.height == height)
            return w;
    // The second pass lets an unmapped window still be reported. With no match, the default state
    // has viewable false and an empty wmState, so shownAt fails and gone holds.
    for (const XWindowState& w : windows)
        if (w.name == name && w.width == width && w.height == height)
            return w;
    return {};
}

std::string Describe(const std::vector<XWindowState>& windows)
{
    std::ostringstream out;
    for (const XWindowState& w : windows)
        out << "  0x" << std::hex << w.id << std::dec << " '" << w.name << "' " << w.width << "x"
            << w.height << "+" << w.x << "+" << w.y << (w.viewable ? " viewable" : " unmapped")
            << " WM_STATE=" << w.wmState << " [" << w.netState << "] {" << w.type << "}\n";
    return out.str();
}
