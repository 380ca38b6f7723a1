// The seam between the device-enumeration adapter (devenum_adapter.cpp, our port's headers) and
// its Windows file (native_devenum.cpp, the platform's headers): plain values only. Statuses are
// the platform's HRESULTs; objects are win32native::Object references (native_ks.h).
#pragma once
#include "platform/ks/win32/native_ks.h"

#include <cstdint>
#include <string>

namespace win32native {

int32_t ComInitialize(uint32_t flags);

// Whether this thread may create the system device enumerator (CO_E_NOTINITIALIZED when its
// apartment is not initialised).
int32_t ProbeDeviceEnumerator();
// The system device enumerator's enumerator of video input devices: S_FALSE and none when the
// category is empty.
int32_t EnumerateVideoInputs(Object* enumerator);
// The next device's moniker: S_OK, or S_FALSE when none is left.
int32_t NextMoniker(Object enumerator, Object* moniker);
int32_t ResetEnumerator(Object enumerator);
// A string property of the device ("FriendlyName", "DevicePath") from its property bag.
int32_t ReadDeviceString(Object moniker, const wchar_t* name, std::wstring* value);
// The device's capture filter (its IBaseFilter).
int32_t BindFilter(Object moniker, Object* filter);

// The platform's string allocator.
wchar_t* AllocString(const wchar_t* text, uint32_t length);
void FreeString(wchar_t* text);
uint32_t StringLength(wchar_t* text);

} // namespace win32native
