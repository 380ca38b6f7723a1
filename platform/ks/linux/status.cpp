#include "platform/ks/linux/status.h"

#include <cerrno>

namespace ks::uvc {
namespace {

constexpr ErrnoStatus kTable[] = {
    // uvcvideo: no such unit or control.
    {ENOENT, kNotSupportedStatus},
    // uvcvideo: the size differs from the control's own length.
    {ENOBUFS, HResultFromWin32(ERROR_INSUFFICIENT_BUFFER)},
    // uvcvideo: the control does not take this request.
    {EBADRQC, HResultFromWin32(ERROR_NOT_SUPPORTED)},
    // Not a uvcvideo node.
    {ENOTTY, HResultFromWin32(ERROR_NOT_SUPPORTED)},
    // The camera stalled the request or broke the protocol.
    {EPIPE, HResultFromWin32(ERROR_GEN_FAILURE)},
    {EPROTO, HResultFromWin32(ERROR_GEN_FAILURE)},
    {EILSEQ, HResultFromWin32(ERROR_GEN_FAILURE)},
    {EIO, HResultFromWin32(ERROR_IO_DEVICE)},
    {ETIMEDOUT, HResultFromWin32(ERROR_SEM_TIMEOUT)},
    {EBUSY, HResultFromWin32(ERROR_BUSY)},
    {EACCES, kAccessDeniedStatus},
    {EPERM, kAccessDeniedStatus},
    // The camera is gone; USB answers ESHUTDOWN for a device taken away mid-request.
    {ENODEV, kDeviceGoneStatus},
    {ENXIO, kDeviceGoneStatus},
    {ESHUTDOWN, kDeviceGoneStatus},
    {EINVAL, E_INVALIDARG},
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

} // namespace ks::uvc
