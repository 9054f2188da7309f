#pragma once

#include <atomic>
#include <string>
#include <vector>

// Starts `program` with `args` in `workingFolder` without waiting for it; the program is not
// a child of this process and outlives it. True only when the program image was started:
// a missing, non-executable or malformed file gives false.
bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingFolder);

// Runs `program` with `args` in `workingFolder`, in a session of its own, and waits until it
// ends, at most `timeoutMs` and only while `stop` stays false. Its exit status (0 to 255);
// -1 when it could not be started, was ended by a signal, or was still running when the wait
// ended (it is then left to finish on its own: an installer half-way is not cut off).
int RunAndWait(const std::string& program, const std::vector<std::string>& args,
               const std::string& workingFolder, int timeoutMs, const std::atomic<bool>& stop);

// Adds execute permission for the owner (downloaded programs arrive without it).
bool MakeExecutable(const std::string& path);
