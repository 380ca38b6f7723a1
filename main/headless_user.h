// The user of a run without a window: answers each box with its default button, closes the
// dialog once the update has ended, and prints what a user would have seen, one line each:
// "box: TEXT" as each box opens, then "status: TEXT" (the dialog's status line), "progress:
// POSITION/RANGE", "stalled: yes" when the run stopped with nothing left to do, and "exit: N".
// TEXT is UTF-8, with line breaks and tabs written as \n and \t. The stream's own mode is left
// as it is: a text-mode stream on Windows turns only "\n" into "\r\n".
#pragma once
#include "platform/ui/headless/headless.h"

#include <cstdio>

namespace program {

// Sets up the backend's script; call before the program runs.
void PlayHeadlessUser(ui::headless::HeadlessBackend& backend, std::FILE* out);

// After the run.
void PrintSeen(const ui::headless::HeadlessBackend& backend, int exitCode, std::FILE* out);

} // namespace program
