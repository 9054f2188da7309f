/*
 * Starts programs with fork and execv, either detached through a short-lived middle process or as
 * a child that is polled until it ends. Both paths build a PreparedCommand before forking and hand
 * the child a close-on-exec pipe. execProgram writes errno into that pipe when chdir or execv
 * fails, and ExecSucceeded reads it in the parent, where end of file means the exec happened.
 */
#include "platform/process/ProgramStarter.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs in the grandchild: only async-signal-safe calls until exec.
[[noreturn]] void execProgram(const char* program, char* const* argv, const char* folder,
                              int reportFd)
{
    ::setsid();
    // The child inherits the signal mask of the thread that forked; clearing it gives the program
    // default delivery of every signal.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // Descriptors from 3 up have just been marked close-on-exec, so the program inherits only
    // stdin, stdout and stderr. reportFd, already close-on-exec, stays writable until the exec.
    int err = 0;
    if (::chdir(folder) != 0)
        err = errno;
    else {
        ::execv(program, argv);
        err = errno;
    }
    // The report pipe is closed by a successful exec; anything written means failure.
    ssize_t written = ::write(reportFd, &err, sizeof err);
    (void)written;
    ::_exit(127);
}

// The program's argument vector and folder, prepared before fork: the child only reads them.
struct PreparedCommand
{
    // An empty workingFolder becomes ".", so chdir keeps the current folder.
    PreparedCommand(const std::string& program, const std::vector<std::string>& args,
                    const std::string& workingFolder)
        : folder(workingFolder.empty() ? "." : workingFolder)
    {
        strings.push_back(program);
        strings.insert(strings.end(), args.begin(), args.end());
        for (auto& s : strings)
            argv.push_back(s.data());
        // execv needs the vector to end in a null pointer. strings is not changed after this
        // point, so the pointers into it stay valid.
        argv.push_back(nullptr);
    }
    PreparedCommand(const PreparedCommand&) = delete; // argv points into strings
    PreparedCommand& operator=(const PreparedCommand&) = delete;

    std::vector<std::string> strings;
    std::vector<char*> argv;
    std::string folder;
};

// Reads the report pipe to its end and closes it: empty means the exec succeeded.
bool ExecSucceeded(int reportFd)
{
    // read blocks until the child writes an errno (n is sizeof err) or every write end is closed
    // (n is 0), so the parent must close its own write end before calling this.
    int err = 0;
    ssize_t n;
    while ((n = ::read(reportFd, &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(reportFd);
    return n == 0;
}

} // namespace

bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingFolder)
{
    const PreparedCommand command(program, args, workingFolder);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // A middle process that leaves at once, so the program is adopted by init and never
        // becomes our zombie.
        ::close(report[0]);
        // The middle process exits with 0 when the second fork worked and 1 when it failed; the
        // parent's waitpid reaps it at once.
        pid_t grandchild = ::fork();
        if (grandchild == 0)
            execProgram(program.c_str(), command.argv.data(), command.folder.c_str(), report[1]);
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Both must hold: the middle process forked the grandchild, and the pipe shows no errno from
    // chdir or execv.
    const bool started = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ExecSucceeded(report[0]) && started;
}

int RunAndWait(const std::string& program, const std::vector<std::string>& args,
               const std::string& workingFolder, int timeoutMs, const std::atomic<bool>& stop)
{
    const PreparedCommand command(program, args, workingFolder);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -1;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return -1;
    }
    if (child == 0)
        execProgram(program.c_str(), command.argv.data(), command.folder.c_str(), report[1]);
    ::close(report[1]);
    // Returns as soon as the exec succeeds or fails, not when the program ends. A failed child
    // exits with 127 and is still reaped below, which gives -1.
    const bool started = ExecSucceeded(report[0]);
    constexpr int kTickMs = 20;
    // Polls every 20 ms, but the count adds only sleep time. With timeoutMs 100 the loop gives up
    // on the sixth check, after five sleeps and at least 100 ms.
    for (int waited = 0;; waited += kTickMs) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (!started || !WIFEXITED(status))
                return -1;
            return WEXITSTATUS(status);
        }
        if (done < 0 && errno != EINTR)
            return -1;
        // A stop request or a timeout returns without waiting further, and the child keeps
        // running.
        if (stop || waited >= timeoutMs)
            return -1;
        ::usleep(kTickMs * 1000);
    }
}

bool MakeExecutable(const std::string& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // Masking with 07777 keeps the permission bits and the setuid, setgid and sticky bits while
    // dropping the file-type bits; for example, 0100644 becomes 0744.
    return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IXUSR) == 0;
}
