/*
 * Replaces files on disk so that a reader or a crash sees either the old content or the new, never
 * a mix: the new bytes go into a temporary file beside the target, are flushed, are renamed over
 * the target, and then the folder is flushed. Symbolic links at the given path are followed to
 * their last target, so the rename replaces that file and leaves the links in place. A read-only
 * target is refused before anything is written. Every write, fsync and rename goes through the
 * shared g_calls table, which SetFileCalls swaps for all later replacements.
 */
#include "base/files/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Six characters of mkstemp's alphabet follow the name.
constexpr std::size_t kTempSuffix = 7;

// Shared by every replacement in the process; SetFileCalls swaps it so a test can watch the order
// of steps or make one fail.
FileCalls g_calls = {::write, ::fsync, ::rename};

// `code` defaults to errno as it stands at the call, so this must come right after the failing
// call. A null `error` makes it do nothing.
void setError(std::string* error, const char* what, int code = errno)
{
    if (error)
        *error = std::string(what) + ": " + std::strerror(code);
}

std::string folderOf(const std::string& path)
{
    // Examples: "Set.ini" gives ".", "/Set.ini" gives "/", "/opt/app/Set/Set.ini" gives
    // "/opt/app/Set".
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    auto slash = path.rfind('/');
    // Example: "/opt/app/Set/Set.ini" gives "Set.ini"; a path without a slash is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void syncFolder(const std::string& folder)
{
    // Failures to open or flush the folder are not reported, because the rename has already taken
    // effect by then.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        g_calls.fsync(dirFd);
        ::close(dirFd);
    }
}

// A file whose owner may not write it is read-only, as the attribute is on Windows; root
// would otherwise replace it regardless.
bool isReadOnly(const std::string& path, const struct stat& st)
{
    // access checks against the real user and group ids, so a file this user cannot write counts
    // as read-only even when its owner bit allows writing.
    return (st.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0;
}

bool isTempSuffix(const std::string& suffix)
{
    // Accepts "." followed by six ASCII letters or digits, which is the shape mkostemp gives
    // ".XXXXXX". For example, ".a1B2c3" passes, while ".bak" and ".lock" fail on length.
    if (suffix.size() != kTempSuffix || suffix[0] != '.')
        return false;
    for (std::size_t i = 1; i < suffix.size(); ++i) {
        const char c = suffix[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

} // namespace

bool ResolveReplaceTarget(const std::string& path, std::string& target)
{
    target = path;
    // At most 40 links are followed. A relative link resolves against the folder of the link, not
    // the current directory: "/opt/app/Set.ini" pointing to "../data/Set.ini" becomes
    // "/opt/app/../data/Set.ini", which the next pass checks.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st
        {
        };
        // A path that is no link, or that does not exist yet, ends the chain there. A dangling
        // link therefore yields the file it names.
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), buf, sizeof buf - 1);
        // A failed readlink, or an empty link text, cannot be followed.
        if (n <= 0)
            return false;
        const std::string link(buf, static_cast<std::size_t>(n));
        target = link.front() == '/' ? link : folderOf(target) + "/" + link;
    }
    return false;
}

namespace {

// The file a replacement of `path` lands on; false (with `error`) for a link chain that
// loops or a read-only file. `mode`, when given, becomes the mode of an existing target.
bool replaceableTarget(const std::string& path, std::string& target, mode_t* mode,
                       std::string* error)
{
    if (!ResolveReplaceTarget(path, target)) {
        setError(error, "resolve link", ELOOP);
        return false;
    }
    struct stat st
    {
    };
    // A target that does not exist is fine, and `mode` stays as the caller passed it.
    if (::stat(target.c_str(), &st) != 0)
        return true;
    if (isReadOnly(target, st)) {
        setError(error, "replace", EACCES);
        return false;
    }
    // Only the permission, setuid, setgid and sticky bits are kept; the file-type bits are
    // dropped.
    if (mode != nullptr)
        *mode = st.st_mode & 07777;
    return true;
}

} // namespace

bool InstallFile(const std::string& tempPath, const std::string& path, mode_t mode,
                 std::string* error)
{
    std::string target;
    if (!replaceableTarget(path, target, nullptr, error))
        return false;
    // The mode is set before the rename so that the file never appears under the target's name
    // with mkostemp's 0600.
    if (::chmod(tempPath.c_str(), mode) != 0) {
        setError(error, "set mode");
        return false;
    }
    // rename replaces the target in one step only within one filesystem, which is why the
    // temporary must lie in the target's folder.
    if (g_calls.rename(tempPath.c_str(), target.c_str()) != 0) {
        setError(error, "rename");
        return false;
    }
    // Make the rename itself durable.
    syncFolder(folderOf(target));
    return true;
}

bool AtomicWriteFile(const std::string& path, const std::string& bytes, mode_t mode,
                     std::string* error, ExistingMode existing)
{
    std::string target;
    // For an existing target, `mode` is overwritten with that file's mode, so the caller's mode
    // only applies to a new file.
    if (!replaceableTarget(path, target, &mode, error))
        return false;
    // Example: an existing 0664 file, or a new one with 0644, ends up 0600.
    if (existing == ExistingMode::OwnerOnly)
        mode &= ~static_cast<mode_t>(S_IRWXG | S_IRWXO);

    // The temporary sits beside the resolved target, so the rename stays in one folder and
    // RemoveStaleTemporaries can find it by name.
    std::string tmp = target + ".XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, "create temporary file");
        return false;
    }
    // The data is flushed before the rename, so the name never points at content that is not yet
    // on disk.
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && g_calls.fsync(fd) == 0;
    if (!ok)
        setError(error, "write temporary file");
    // A close error is reported only when nothing failed earlier, so the first cause stays in
    // `error`.
    if (::close(fd) != 0 && ok) {
        setError(error, "close temporary file");
        ok = false;
    }
    if (ok && !InstallFile(tmp, target, mode, error))
        ok = false;
    // After a successful rename the temporary name no longer exists, so the temporary is only
    // unlinked on failure.
    if (!ok)
        ::unlink(tmp.c_str());
    return ok;
}

void RemoveStaleTemporaries(const std::string& path)
{
    std::string target;
    // For a looping link chain, nothing is removed.
    if (!ResolveReplaceTarget(path, target))
        return;
    const std::string folder = folderOf(target);
    const std::string name = nameOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        // Example for "Set.ini": "Set.ini.Ab12Cd" is removed, while "Set.ini.lock" and
        // "Set.ini.bak" are kept.
        if (entryName.size() == name.size() + kTempSuffix &&
            entryName.compare(0, name.size(), name) == 0 &&
            isTempSuffix(entryName.substr(name.size())))
            ::unlink((folder + "/" + entryName).c_str());
    }
    ::closedir(dir);
}

FileCalls SetFileCalls(const FileCalls& calls)
{
    // The old table is returned so that a test can put it back afterwards.
    const FileCalls before = g_calls;
    g_calls = calls;
    return before;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // Short writes move on through the buffer: with size 10, a write of 4 continues with the
        // remaining 6 from data + 4.
        ssize_t n = g_calls.write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write that accepts nothing counts as failure instead of looping forever.
        if (n == 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& out, bool* missing)
{
    // `out` is cleared first. After a read error it holds what was read so far, and the result is
    // false.
    out.clear();
    if (missing)
        *missing = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (missing)
            *missing = (errno == ENOENT || errno == ENOTDIR);
        return false;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}
