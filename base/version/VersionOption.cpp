/*
 * Scans the arguments after the program name in order and answers only the first of "--version",
 * "--help" or "-h"; nothing is printed when none appears.
 */
#include "base/version/VersionOption.h"

#include <cstdio>
#include <cstring>

bool AnswerVersionOrHelp(int argc, char** argv, const char* program, const char* version,
                         const char* usage)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", program, version);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return true;
        }
    }
    return false;
}
