// The extension-unit request frame shared by the register, memory and flash operations.
#pragma once
#include "platform/ks/ks.h"

enum XuSelector : ULONG {
    XU_SEL_PROBE = 0,
    XU_SEL_ASIC_REGISTER = 1,
    XU_SEL_FLASH = 3,
    XU_SEL_ASIC_MEMORY = 4,
};

constexpr ULONG XU_FLAGS_SET = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY;
constexpr ULONG XU_FLAGS_GET = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY;
constexpr ULONG XU_FLAGS_SETSUPPORT = KSPROPERTY_TYPE_SETSUPPORT | KSPROPERTY_TYPE_TOPOLOGY;

constexpr uint8_t XU_REG_READ_MARKER = 0xFF;
constexpr uint8_t XU_MEM_READ_COUNT = 8;

// Sends one property request with a freshly filled KSP_NODE. An abandoned worker sends nothing.
HRESULT SendXuRequest(IKsControl* control, ULONG selector, ULONG flags, ULONG nodeId, void* data,
                      ULONG length);

// Asks the filter for its control interface; empty when there is no filter or no interface.
ComPtr<IKsControl> OpenXuControl(IBaseFilter* filter);
