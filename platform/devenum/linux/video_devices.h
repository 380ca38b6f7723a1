// The video input devices on Linux: the V4L2 capture nodes of uvcvideo, as the device enumerator
// lists them (linking this back end provides CoCreateInstance for CLSID_SystemDeviceEnum).
//
// A node is listed when VIDIOC_QUERYCAP names the driver uvcvideo and its device_caps include
// V4L2_CAP_VIDEO_CAPTURE (uvcvideo's metadata nodes are not), in numeric order (video2 before
// video10). "FriendlyName" is the card name, "DevicePath" the USB device's sysfs path. A node
// this user may not open is listed too, by what sysfs tells of it (driver uvcvideo, index 0, its
// name); binding it fails with ks::uvc::kAccessDeniedStatus. Binding opens the node and builds
// the capture filter of platform/ks/linux/capture_filter.h. Everything goes through the kernel
// seam (platform/ks/linux/kernel.h).
#pragma once
#include "platform/devenum/devenum.h"

#include <string>
#include <vector>

namespace devenum::v4l2 {

struct VideoDevice {
    std::string name;          // "video0": the node is /dev/video0
    std::wstring friendlyName; // the card name
    std::wstring devicePath;   // the USB device's sysfs path
    int openError = 0;         // errno of opening the node; 0 when it opened
};

// The system device enumerator over these devices (CoCreateInstance of this back end makes it).
HRESULT CreateSystemDeviceEnum(REFIID iid, void** object);

// The devices present now, in the enumerator's order.
std::vector<VideoDevice> VideoDevices();

// The devices listed that this user may not open (EACCES, EPERM).
std::vector<VideoDevice> UnopenableDevices();

} // namespace devenum::v4l2
