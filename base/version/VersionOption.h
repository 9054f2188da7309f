#pragma once

// The command-line questions every program answers without starting: "--version" prints
// "<program> <version>", "--help" prints `usage`. True when one was asked; the program then
// ends with status 0. Looked for before any window system or network is touched, so both
// work on a machine without a display.
bool AnswerVersionOrHelp(int argc, char** argv, const char* program, const char* version,
                         const char* usage);
