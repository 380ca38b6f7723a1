// The whole updater, from its entry to the closed dialog, on a simulated camera in virtual
// time, with the dialog on the headless or the GTK back end. The dialog is closed once the
// update worker has ended.
#pragma once
#include <cstdint>

namespace bench {

enum class Face { Headless, Gtk };

struct ProgramRun {
    bool updated = false;          // the camera's flash holds the image
    int blocks = 0;                // programming requests
    double programmingSeconds = 0; // wall time from the first programming request to the last
    int positionsShown = 0;        // progress positions the bar was set to (headless only)
    long baseKb = 0;               // resident memory of the process as the run began
    long peakKb = 0;               // peak resident memory of the process during the run
};

// Starts GTK on the calling thread; false without a display. Once per process.
bool StartGtkFace(int* argc, char*** argv);
bool GtkFaceAvailable();

// A 128 KiB update reaches the program only when the camera's size probe fails: the camera is
// set up that way for that size.
ProgramRun RunWholeProgram(Face face, int32_t imageSize);

// The programming pass of the same update with no windows, timed the same way.
ProgramRun RunWithoutWindows(int32_t imageSize);

} // namespace bench
