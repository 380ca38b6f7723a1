// The whole updater, from its entry to the closed dialog, on a simulated camera in virtual
// time, with the dialog on the headless or the GTK back end. The dialog is closed once the
// update worker has ended.
#pragma once
#include "bench/request_timer.h"

#include <cstdint>

namespace bench {

enum class Face { Headless, Gtk };

struct ProgramRun {
    bool updated = false;     // the camera's flash holds the image
    RequestTiming requests;   // the camera's requests as timed
    double pausedSeconds = 0; // what the program slept, in virtual time
    int positionsShown = 0;   // positions the bar was set to (headless only)
};

// Starts GTK on the calling thread; false without a display or without the GTK back end.
// Once per process.
bool StartGtkFace(int* argc, char*** argv);
bool GtkFaceAvailable();

// A 128 KiB update reaches the program only when the camera's size probe fails: the camera is
// set up that way for that size. Paced: every request takes the modelled transfer time.
ProgramRun RunWholeProgram(Face face, int32_t imageSize, bool paced);

// The program on the GTK face: its result, or -1 when this build has no GTK face.
int RunGtkProgram();

} // namespace bench
