// The platform's capture filter behind our Kernel Streaming port: the filter, its control and
// topology interfaces are adapters that hand every call to the platform's own objects
// (native_ks.h), so the system's code reaches a real camera's extension unit through them.
#pragma once
#include "platform/ks/ks.h"
#include "platform/ks/win32/native_ks.h"

namespace ks::win32 {

// Takes over the reference to the platform's filter; the adapter with one reference.
IBaseFilter* WrapFilter(win32native::Object filter);

} // namespace ks::win32
