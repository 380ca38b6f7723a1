// One found camera, as the camera search accepted it.
#pragma once
#include "platform/ks/ks.h"

#include <string>

struct DeviceInfo {
    std::wstring friendlyName;
    std::wstring devicePath;
    IBaseFilter* pFilter = nullptr; // copy of the device object's filter; holds no reference
    uint32_t nodeId = 0;
};
