#include "platform/ks/linux/status.h"

#include <cerrno>

namespace ks::uvc {
namespace {

// When the camera stalls a control request, uvcvideo reads the camera's request error code and
// gives its errno instead of the stall's: not ready EBUSY, wrong state EACCES, power EREMOTE,
// out of range ERANGE, invalid unit, control or request EIO, invalid value EINVAL. Only a code
// of 0, an unknown code, or a code that cannot be read leaves EPIPE.
constexpr ErrnoStatus kTable[] = {
    // uvcvideo itself: no such unit or control.
    {ENOENT, kNotSupportedStatus},
    // uvcvideo itself: the size differs from the control's own length.
    {ENOBUFS, HResultFromWin32(ERROR_INSUFFICIENT_BUFFER)},
    // uvcvideo itself: the control does not take this request.
    {EBADRQC, HResultFromWin32(ERROR_NOT_SUPPORTED)},
    // Not a uvcvideo node.
    {ENOTTY, HResultFromWin32(ERROR_NOT_SUPPORTED)},
    // The camera's request error codes.
    {EBUSY, HResultFromWin32(ERROR_BUSY)},
    {EACCES, HResultFromWin32(ERROR_INVALID_STATE)},
    {EREMOTE, HResultFromWin32(ERROR_NOT_READY)},
    {ERANGE, E_INVALIDARG},
    {EIO, HResultFromWin32(ERROR_IO_DEVICE)},
    // Also uvcvideo's answer to a query type it does not know.
    {EINVAL, E_INVALIDARG},
    // A stall the camera gives no reason for.
    {EPIPE, HResultFromWin32(ERROR_GEN_FAILURE)},
    // The transfer broke on the wire: what a request gets when the camera is pulled out in the
    // middle of it, before the disconnect is seen.
    {EPROTO, HResultFromWin32(ERROR_GEN_FAILURE)},
    {EILSEQ, HResultFromWin32(ERROR_GEN_FAILURE)},
    {ETIMEDOUT, HResultFromWin32(ERROR_SEM_TIMEOUT)},
    // The camera is gone; USB answers ESHUTDOWN for a device taken away mid-request.
    {ENODEV, kDeviceGoneStatus},
    {ENXIO, kDeviceGoneStatus},
    {ESHUTDOWN, kDeviceGoneStatus},
    {EFAULT, E_POINTER},
    {ENOMEM, E_OUTOFMEMORY},
};

} // namespace

std::span<const ErrnoStatus> ErrnoTable() {
    return kTable;
}

HRESULT StatusFromErrno(int error) {
    for (const ErrnoStatus& entry : kTable)
        if (entry.error == error) return entry.status;
    return E_FAIL;
}

HRESULT StatusFromOpenErrno(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return kAccessDeniedStatus;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return kDeviceGoneStatus;
    default:
        return StatusFromErrno(error);
    }
}

} // namespace ks::uvc
