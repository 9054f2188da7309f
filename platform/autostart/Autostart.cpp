/*
 * Writes and removes the XDG autostart desktop entry for an application under the user's
 * configuration folder. EntryPath and WriteEntry both start from configFolder; WriteEntry quotes
 * the executable with QuoteExecArgument, checks each text line with addLine, then replaces the
 * file in one atomic write.
 */
#include "platform/autostart/Autostart.h"

#include "base/files/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace Autostart {

namespace {

std::string configFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute value counts; otherwise HOME decides, and with neither the empty result
    // makes EntryPath and WriteEntry fail.
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config";
    return {};
}

bool makeFolder(const std::string& path)
{
    // An existing folder counts as made. mkdir creates one level only, so the caller makes the
    // configuration folder before its autostart folder.
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// A "key=value" line, or nothing for an empty value; false for a value the format cannot
// carry on one line.
bool addLine(std::string& entry, const char* key, const std::string& value)
{
    for (char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    if (!value.empty())
        entry += std::string(key) + "=" + value + "\n";
    return true;
}

} // namespace

std::string EntryPath(const std::string& name)
{
    const std::string config = configFolder();
    if (config.empty())
        return {};
    return config + "/autostart/" + name + ".desktop";
}

std::string QuoteExecArgument(const std::string& argument)
{
    // Inside double quotes `"`, `` ` ``, `$` and `\` take a backslash; `%` is doubled (field
    // codes). The value as a whole is a string, whose own escaping doubles each backslash
    // again.
    std::string out = "\"";
    for (char c : argument) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return {};
        switch (c) {
        case '"':
        case '`':
        case '$':
            // Two backslashes then the character, so a quote in the argument ends up as \\" in the
            // file. Example: a"b gives "a\\"b".
            out += "\\\\";
            out += c;
            break;
        case '\\':
            // One backslash in the argument becomes four in the file.
            out += "\\\\\\\\";
            break;
        case '%':
            out += "%%";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

bool WriteEntry(const std::string& name, const std::string& executable, const EntryText& text)
{
    const std::string path = EntryPath(name);
    const std::string exec = QuoteExecArgument(executable);
    // An empty executable still quotes to "" (two characters), so the explicit empty check is what
    // rejects it; only absolute paths are written.
    if (path.empty() || exec.empty() || executable.empty() || executable[0] != '/')
        return false;
    const std::string config = configFolder();
    if (!makeFolder(config) || !makeFolder(config + "/autostart"))
        return false;
    std::string entry = "[Desktop Entry]\nType=Application\n";
    // A refused text stops here, before anything is written to the disk.
    if (!addLine(entry, "Name", name) || !addLine(entry, "Name[zh_CN]", text.chineseName) ||
        !addLine(entry, "Comment", text.comment) ||
        !addLine(entry, "Comment[zh_CN]", text.chineseComment) ||
        !addLine(entry, "Icon", text.icon))
        return false;
    entry += "Exec=" + exec + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    return AtomicWriteFile(path, entry, 0644);
}

bool RemoveEntry(const std::string& name)
{
    const std::string path = EntryPath(name);
    if (path.empty())
        return false;
    // A missing entry already counts as removed.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

} // namespace Autostart
