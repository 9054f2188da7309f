/*
 * Filesystem and text helpers for the updater: splitting text on a delimiter, creating folder
 * paths level by level, preparing a work folder, deleting a tree without following symlinks, and
 * finding a user process id by executable name.
 */
#include "updater/UpdateHelpers.h"

#include "platform/process/ProcessList.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::vector<std::string> SplitText(const std::string& text, const std::string& delimiter)
{
    std::vector<std::string> items;
    // With an empty delimiter the text is a single item, or there are no items for empty text.
    if (delimiter.empty()) {
        if (!text.empty())
            items.push_back(text);
        return items;
    }
    std::size_t start = 0;
    // Empty text gives no items; for "a,,b," split on ",", the loop yields "a", "", "b" and, after
    // the trailing delimiter, a final "".
    while (start < text.size()) {
        std::size_t hit = text.find(delimiter, start);
        if (hit == std::string::npos) {
            items.push_back(text.substr(start));
            break;
        }
        items.push_back(text.substr(start, hit - start));
        start = hit + delimiter.size();
        if (start == text.size())
            items.emplace_back();
    }
    return items;
}

bool CreateFolderPath(std::string path)
{
    // Backslashes become slashes and trailing slashes are dropped, but a lone "/" is kept.
    std::replace(path.begin(), path.end(), '\\', '/');
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        return false;
    struct stat st
    {
    };
    // An existing path counts as success only when it is a directory.
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (::mkdir(path.c_str(), 0755) == 0)
        return true;
    // Only a missing parent (ENOENT) leads to creating the parent first; any other mkdir error
    // fails.
    if (errno != ENOENT)
        return false;
    auto slash = path.rfind('/');
    // A path such as "a" or "/a" has no parent left to create.
    if (slash == std::string::npos || slash == 0)
        return false;
    if (!CreateFolderPath(path.substr(0, slash)))
        return false;
    // EEXIST counts as success, for a folder that appeared after the first mkdir failed.
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool CreateWorkFolder(const std::string& path)
{
    struct stat st
    {
    };
    // lstat finds a file or symlink sitting at the path, and it is removed rather than followed.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(path.c_str()) != 0)
        return false;
    // The result is checked again with lstat, so success means a real directory, not a symlink to
    // one.
    return CreateFolderPath(path) && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFolderTree(const std::string& path)
{
    std::error_code ec;
    // symlink_status makes a symlink to a directory count as no folder, so nothing behind it is
    // touched.
    if (!fs::is_directory(fs::symlink_status(path, ec)))
        return false;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryEc;
        // Symlinked directories are removed as links, so their targets keep their contents.
        if (it->is_directory(entryEc) && !it->is_symlink(entryEc))
            DeleteFolderTree(it->path().string());
        else
            fs::remove(it->path(), entryEc);
    }
    // True only when the folder itself was removed, which fails if any entry remains inside it.
    return fs::remove(path, ec) && !ec;
}

long FindProcessId(const std::string& exeName)
{
    return static_cast<long>(FindUserProcess(exeName));
}
