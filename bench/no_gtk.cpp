// Builds without the GTK back end: the GTK face is never available.
#include "bench/whole_program.h"

namespace bench {

bool StartGtkFace(int*, char***) {
    return false;
}

bool GtkFaceAvailable() {
    return false;
}

int RunGtkProgram() {
    return -1;
}

} // namespace bench
