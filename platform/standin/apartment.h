// The stand-in for the platform's apartment initialisation, for back ends that are not
// Windows: it only remembers, per thread, that CoInitializeEx was called.
#pragma once
#include "platform/com.h"

bool IsComInitializedOnThisThread();
// How many times CoInitializeEx has been called in this process.
int CoInitializeCallCount();
