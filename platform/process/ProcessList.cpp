/*
 * Finds the current user's processes by executable name and ends them, reading everything from
 * /proc. userProcessIds lists the numeric /proc entries owned by the real user id, in ascending
 * order. executableName, isGone and startTicks each read one process's files; since a process may
 * vanish between these calls, each of them treats an unreadable file as gone or unknown. The Find
 * functions filter that list by name and by liveness, and EndProcess escalates from SIGTERM to
 * SIGKILL, polling isGone in between.
 */
#include "platform/process/ProcessList.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Lengths must match byte for byte first. After that only ASCII bytes fold case, so "App" equals
// "aPP" while any non-ASCII byte must be identical.
bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        // Bytes of multi-byte characters compare as they are.
        if (x < 0x80 && y < 0x80) {
            x = static_cast<unsigned char>(std::tolower(x));
            y = static_cast<unsigned char>(std::tolower(y));
        }
        if (x != y)
            return false;
    }
    return true;
}

std::vector<pid_t> userProcessIds()
{
    std::vector<pid_t> ids;
    DIR* dir = ::opendir("/proc");
    if (!dir)
        return ids;
    const uid_t me = ::getuid();
    // Only entries whose whole name parses as a positive number are processes; "self" and other
    // names stop strtol at the first byte and are skipped.
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        long id = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || id <= 0)
            continue;
        struct stat st
        {
        };
        std::string path = std::string("/proc/") + entry->d_name;
        // Ownership is the uid of the /proc/<pid> directory; an entry that vanished since readdir
        // fails stat and is left out.
        if (::stat(path.c_str(), &st) == 0 && st.st_uid == me)
            ids.push_back(static_cast<pid_t>(id));
    }
    ::closedir(dir);
    // readdir gives no order; sorting makes "first" in FindUserProcess mean the lowest id.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The file name of the process's executable; the short command name when the link cannot
// be read.
std::string executableName(pid_t pid)
{
    std::string base = "/proc/" + std::to_string(pid);
    char buf[PATH_MAX];
    ssize_t n = ::readlink((base + "/exe").c_str(), buf, sizeof buf - 1);
    if (n > 0) {
        std::string exe(buf, static_cast<std::size_t>(n));
        const std::string deleted = " (deleted)";
        // A replaced or removed executable reads as "/path/app (deleted)", and the suffix is cut
        // so the name still matches. For a link without a slash, rfind gives npos, and npos plus
        // one wraps to 0, so the whole string is kept.
        if (exe.size() > deleted.size() &&
            exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
            exe.resize(exe.size() - deleted.size());
        return exe.substr(exe.rfind('/') + 1);
    }
    std::ifstream comm(base + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// A zombie has ended; only its parent's wait is missing.
bool isGone(pid_t pid)
{
    // Only ESRCH proves the process gone; EPERM and other errors fall through to the stat file.
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    auto close = line.rfind(')');
    // The state letter is the first field after ") ", so "123 (my app) Z 1 ..." gives 'Z'.
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool waitUntilGone(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!isGone(pid)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Field 22 of /proc/<pid>/stat: clock ticks after boot when the process started; -1 when
// the process is gone or the file cannot be read.
long long startTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    // The command name in parentheses may hold blanks and ')'; the fields follow the last one.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::size_t pos = close + 1;
    // pos starts on the blank after ')', and each pass moves it to the next blank. After 19 passes
    // (fields 3 to 21) it sits just before field 22.
    for (int field = 3; field < 22; ++field) {
        pos = line.find(' ', pos + 1);
        if (pos == std::string::npos)
            return -1;
    }
    return std::strtoll(line.c_str() + pos + 1, nullptr, 10);
}

} // namespace

pid_t FindEarlierUserProcess(const std::string& exeName)
{
    const pid_t self = ::getpid();
    // When this process's own start time cannot be read, mine is -1 and no other process counts as
    // earlier.
    const long long mine = startTicks(self);
    for (pid_t pid : userProcessIds()) {
        if (pid == self || !sameNameIgnoringCase(executableName(pid), exeName))
            continue;
        const long long theirs = startTicks(pid);
        if (theirs < 0 || isGone(pid))
            continue;
        // Example: copies with ids 200 and 201 both started at tick 1500. Copy 201 finds 200 (same
        // tick, lower id) and gives way, while copy 200 skips 201.
        if (theirs < mine || (theirs == mine && pid < self))
            return pid;
    }
    return -1;
}

pid_t FindUserProcess(const std::string& exeName)
{
    const pid_t self = ::getpid();
    for (pid_t pid : userProcessIds()) {
        // A zombie has ended already: only its parent has not collected it yet.
        if (pid != self && sameNameIgnoringCase(executableName(pid), exeName) && !isGone(pid))
            return pid;
    }
    return -1;
}

bool EndProcess(pid_t pid, std::chrono::milliseconds grace)
{
    if (pid <= 0)
        return false;
    // A failed SIGTERM with ESRCH means the process was already gone, so the result is true; any
    // other failure, such as EPERM, gives false.
    if (::kill(pid, SIGTERM) != 0)
        return errno == ESRCH;
    if (waitUntilGone(pid, grace))
        return true;
    if (::kill(pid, SIGKILL) != 0)
        return errno == ESRCH;
    return waitUntilGone(pid, std::chrono::seconds(2));
}
