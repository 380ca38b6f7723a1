// The user of a run without a window: answers each box with its default button, closes the
// dialog once the update has ended, and prints what a user would have seen, one line each:
// "box: TEXT" as each box opens (line breaks and tabs written as \n and \t), then "status:
// TEXT" (the dialog's status line), "progress: POSITION/RANGE", "stalled: yes" when the run
// stopped with nothing left to do, and "exit: N".
#pragma once
#include "platform/ui/headless/headless.h"

#include <cstdio>

namespace program {

// Sets up the backend's script; call before the program runs.
void PlayHeadlessUser(ui::headless::HeadlessBackend& backend, std::FILE* out);

// After the run.
void PrintSeen(const ui::headless::HeadlessBackend& backend, int exitCode, std::FILE* out);

} // namespace program
