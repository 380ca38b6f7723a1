// The capture filter of a camera on Linux: an open V4L2 node of uvcvideo with the units of the
// camera's VideoControl interface as its topology nodes (in descriptor order; an extension unit
// is a KSNODETYPE_DEV_SPECIFIC node). A property request on node i of the camera's extension
// unit becomes one UVCIOC_CTRL_QUERY on unit i's bUnitID with the property id as selector:
//
//     set          UVC_SET_CUR with the caller's buffer
//     get          UVC_GET_CUR with the caller's buffer
//     set-support  UVC_GET_INFO, answered S_OK when the control takes SET_CUR; the probe
//                  selector 0 names no control, so its query goes to the unit's first control
//
// Requests to any other node, or with another property set, reach no kernel and fail with
// kNotSupportedStatus; a failed ioctl gives StatusFromErrno (status.h). Nothing is retried.
#pragma once
#include "platform/ks/ks.h"

#include <string>

namespace ks::uvc {

// Opens /dev/<name> (e.g. "video0") and reads its camera's topology from sysfs. On failure
// `*filter` is null and the status tells why (kAccessDeniedStatus: no read-write access).
HRESULT OpenCaptureFilter(const std::string& name, IBaseFilter** filter);

} // namespace ks::uvc
