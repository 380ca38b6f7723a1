// What a failed call into the kernel means to the system: one table from the errno of a control
// query, as uvcvideo gives it, to a status, and the few errors of opening a node.
#pragma once
#include "platform/wintypes.h"

#include <span>

namespace ks::uvc {

// The platform's errors these statuses are made of.
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_NOT_READY = 21;
constexpr uint32_t ERROR_NOT_SUPPORTED = 50;
constexpr uint32_t ERROR_SEM_TIMEOUT = 121;
constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr uint32_t ERROR_BUSY = 170;
constexpr uint32_t ERROR_IO_DEVICE = 1117;
constexpr uint32_t ERROR_INVALID_DATA = 13;
constexpr uint32_t ERROR_INVALID_STATE = 5023;

// A request to a node that does not carry the camera's extension unit, or to a control the unit
// does not have: the status of a camera that does not answer there.
constexpr HRESULT kNotSupportedStatus = HResultFromWin32(ERROR_NOT_FOUND);
// Every request once the camera is gone.
constexpr HRESULT kDeviceGoneStatus = HResultFromWin32(ERROR_DEVICE_NOT_CONNECTED);
// The node exists but this user may not open it.
constexpr HRESULT kAccessDeniedStatus = HResultFromWin32(ERROR_ACCESS_DENIED);
// The USB descriptors of the camera cannot be read or are malformed.
constexpr HRESULT kBadDescriptorsStatus = HResultFromWin32(ERROR_INVALID_DATA);

struct ErrnoStatus {
    int error;
    HRESULT status;
};

// The table itself, for its test.
std::span<const ErrnoStatus> ErrnoTable();

// The status for the positive errno of a failed UVCIOC_CTRL_QUERY; E_FAIL for one the table
// does not name. Every one is a failure.
HRESULT StatusFromErrno(int error);

// The status for the positive errno of opening a node: no access, or the node is gone; any
// other as StatusFromErrno.
HRESULT StatusFromOpenErrno(int error);

} // namespace ks::uvc
