#pragma once

#include "tests/support/TempFolder.h"
#include "tests/support/UniqueName.h"

#include <chrono>
#include <string>
#include <sys/types.h>
#include <unistd.h>

// A program folder of its own with a copy of the client, and the client started from it as a
// child process. The copy makes the folder the client's program folder; its name, unique unless
// given, keeps the client apart from any other client of this user (the user's own, another
// test's), as the single-instance rule goes by the executable's name.
class ClientFolder
{
public:
    // `setIni` becomes Set/Set.ini.
    explicit ClientFolder(const std::string& setIni,
                          const std::string& name = UniqueProgramName("MERIDEX"));
    const TempFolder& dir() const { return m_dir; }
    // The client's executable name, which is also its application name.
    const std::string& name() const { return m_name; }
    std::string setIni() const { return m_dir.file("Set/Set.ini"); }
    std::string read(const std::string& section, const std::string& key) const;

private:
    TempFolder m_dir;
    std::string m_name;
};

class ClientProcess
{
public:
    explicit ClientProcess(const ClientFolder& folder);
    ~ClientProcess();
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // Waits up to `limit` for the process to end; its exit status, or -1 when still running.
    int waitForExit(std::chrono::milliseconds limit);
    bool running();
    void signal(int sig);

private:
    pid_t m_pid = -1;
    int m_status = -1;
};

// Polls `condition` every 20 ms until it holds or `limit` has passed.
template <typename F> bool WaitFor(F condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        ::usleep(20000);
    }
    return true;
}
