// The Windows program's entry (windows_entry.cpp, the platform's headers) hands over to the
// program (camera_updater_windows.cpp, the framework's headers) with plain values only.
#pragma once

// Runs the updater; `programPath` is the program file's full path. The process's exit code.
int RunCameraUpdater(const wchar_t* programPath);
