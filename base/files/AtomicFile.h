#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// The one way a file of the program is replaced: the new content goes into a temporary file
// beside the target, is flushed, takes the target's name by rename, and the folder is
// flushed, so a reader or a crash sees either the old or the new file, never a mix.
//
// The target is the file a symbolic link at `path` leads to (the link stays a link), and a
// read-only target (no write permission for its owner, or none for this user) is refused:
// the old file stays.

// Where a replacement of `path` lands: the end of its chain of symbolic links (which need
// not exist yet). False for a chain that loops or is too long.
bool ResolveReplaceTarget(const std::string& path, std::string& target);

// What a replacement does with the mode of an existing file.
enum class ExistingMode
{
    Keep,
    // Group and others lose every permission; the owner's stay. For files that hold a
    // secret: a mode kept from an older, looser file would expose it.
    OwnerOnly
};

// Replaces `path` with `bytes`. `mode` applies when the file is new; an existing file keeps
// its mode, or only its owner's part of it. Returns false (and leaves the old file
// untouched) on any failure; `error` then says why.
bool AtomicWriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644,
                     std::string* error = nullptr, ExistingMode existing = ExistingMode::Keep);

// Puts the complete, flushed file `tempPath` in place as `path` with `mode`. `tempPath`
// must lie in the folder of ResolveReplaceTarget(path). On failure the old file stays and
// `tempPath` is left to the caller.
bool InstallFile(const std::string& tempPath, const std::string& path, mode_t mode,
                 std::string* error = nullptr);

// Removes the temporary files that an interrupted replacement of `path` left beside its
// target ("<name>.XXXXXX"). Only safe while no other replacement of the file can run, as
// under the settings files' write lock.
void RemoveStaleTemporaries(const std::string& path);

// The calls that put a replacement on disk, in one place so that a test can see their order
// or make one fail. The system's own unless a test set others.
struct FileCalls
{
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};
// Puts `calls` in force for every later replacement; returns the ones in force before.
FileCalls SetFileCalls(const FileCalls& calls);

// Writes all of `data` to `fd`, going on after interruptions; false on an error.
bool WriteAll(int fd, const char* data, std::size_t size);

// Reads a whole file. Returns false when it cannot be opened or read; a missing file sets
// `missing` to true.
bool ReadWholeFile(const std::string& path, std::string& out, bool* missing = nullptr);
