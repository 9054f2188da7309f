#pragma once

#include <atomic>
#include <string>
#include <unistd.h>

// A program name that no other process of this user runs under: a test that starts a program
// which is found by its name (the client's single-instance rule, the updater ending a running
// client) must meet neither the user's own copy nor another test's child.
inline std::string UniqueProgramName(const std::string& base)
{
    static std::atomic<int> serial{0};
    return base + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
}
