/*
 * Counts every CoInitializeEx call in the process and marks the calling thread: its first call
 * returns S_OK, later ones S_FALSE.
 */
#include "platform/standin/apartment.h"

#include <atomic>

namespace {
thread_local bool t_initialised = false;
std::atomic<int> g_calls{0};
} // namespace

HRESULT CoInitializeEx(void*, DWORD) {
    ++g_calls;
    if (t_initialised) return S_FALSE;
    t_initialised = true;
    return S_OK;
}

bool IsComInitializedOnThisThread() {
    return t_initialised;
}

int CoInitializeCallCount() {
    return g_calls.load();
}
