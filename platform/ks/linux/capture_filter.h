// The capture filter of a camera on Linux: an open V4L2 node of uvcvideo with every entity of the
// camera's VideoControl interface (terminals and units) as a topology node, numbered along the
// video path (video_path.h), so a camera whose descriptors list its extension unit first still
// has it behind the camera terminal and the processing unit. Each node has its platform node
// type; an extension unit is a KSNODETYPE_DEV_SPECIFIC node. A property request on node i of the
// camera's extension unit becomes one UVCIOC_CTRL_QUERY on entity i's bUnitID with the property
// id as selector:
//
//     set          UVC_SET_CUR with the caller's buffer
//     get          UVC_GET_CUR with the caller's buffer
//     set-support  UVC_GET_INFO, answered S_OK when the control takes SET_CUR; the probe
//                  selector 0 names no control, so its query goes to the unit's first control
//
// Requests to any other node (a terminal, another unit, another vendor's extension unit), or
// with another property set, reach no kernel and fail with kNotSupportedStatus; a failed ioctl
// gives StatusFromErrno (status.h). Nothing is retried.
#pragma once
#include "platform/ks/ks.h"

#include <string>

namespace ks::uvc {

// Opens /dev/<name> (e.g. "video0") and reads its camera's topology from sysfs. On failure
// `*filter` is null and the status tells why (kAccessDeniedStatus: no read-write access).
HRESULT OpenCaptureFilter(const std::string& name, IBaseFilter** filter);

} // namespace ks::uvc
