/*
 * Gives the client a private program folder and runs it as a child process for shell tests.
 * ClientFolder writes Set/Set.ini, copies the client binary under the folder's name and creates a
 * private run folder. ClientProcess forks, sends the child's output to client.log and execs that
 * copy with XDG_RUNTIME_DIR set to run. Once waitpid reaps the child, its status is cached in
 * m_status, which running, signal and waitForExit all check.
 */
#include "ClientProcess.h"

#include "base/ini/IniFile.h"
#include "tests/support/EndWithTheTest.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

ClientFolder::ClientFolder(const std::string& setIni, const std::string& name) : m_name(name)
{
    namespace fs = std::filesystem;
    fs::create_directories(m_dir.file("Set"));
    std::ofstream(m_dir.file("Set/Set.ini"), std::ios::binary) << setIni;
    fs::copy_file(MERIDEX_CLIENT_BIN, m_dir.file(m_name));
    // Sets the copy to owner read, write and execute only.
    fs::permissions(m_dir.file(m_name), fs::perms::owner_all);
    // The client's runtime folder (its toggle socket) is the folder's own, so a client of
    // this user that runs beside the test keeps its socket.
    fs::create_directory(m_dir.file("run"));
    fs::permissions(m_dir.file("run"), fs::perms::owner_all);
}

std::string ClientFolder::read(const std::string& section, const std::string& key) const
{
    return Ini::ReadString(setIni(), section, key, "<none>", 2048);
}

ClientProcess::ClientProcess(const ClientFolder& folder)
{
    const std::string exe = folder.dir().file(folder.name());
    const std::string log = folder.dir().file("client.log");
    const std::string runtime = folder.dir().file("run");
    // The test's pid is taken before fork and given to EndWithTheTest in the child.
    const pid_t test = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        EndWithTheTest(test);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        // Without a display the windowless start-up still runs.
        if (!std::getenv("DISPLAY"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
}

ClientProcess::~ClientProcess()
{
    if (running()) {
        // SIGKILL, then a wait of up to 10 s, reaps the child before the object goes away.
        signal(SIGKILL);
        waitForExit(std::chrono::seconds(10));
    }
}

bool ClientProcess::running()
{
    // A zero limit makes a single waitpid poll, so this also reaps a child that has just ended.
    return waitForExit(std::chrono::milliseconds(0)) == -1 && m_status == -1;
}

void ClientProcess::signal(int sig)
{
    // A child whose status is already cached has been reaped, so it is not signalled.
    if (m_pid > 0 && m_status == -1)
        ::kill(m_pid, sig);
}

int ClientProcess::waitForExit(std::chrono::milliseconds limit)
{
    if (m_status != -1)
        return m_status;
    WaitFor(
        [this] {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return m_status != -1;
        },
        limit);
    return m_status;
}
