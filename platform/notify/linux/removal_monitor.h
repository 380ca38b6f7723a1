// Device removal notices on Linux: kernel device events (through libudev) of the usb and
// video4linux subsystems whose action is "remove" reach the registered windows as
// WM_DEVICECHANGE / DBT_DEVICEREMOVECOMPLETE with a device-interface header (class
// GUID_DEVINTERFACE_USB_DEVICE, the device's sysfs path as its name), on the user-interface
// thread. The monitor's descriptor is watched by the loop of the installed dialog back end (a
// GLib source under GTK, poll in the headless loop); no thread of its own.
//
//     ui::SetBackend(&backend);                        // first the back end, then:
//     notify::udev::RemovalMonitor monitor(notify::udev::OpenLibudevSource());
//     if (!monitor.Attach()) ...                       // no notices: no monitor or no watch
//     AfxWinMain(...);                                  // notices arrive while its loops wait
#pragma once
#include <memory>
#include <optional>
#include <string>

namespace notify::udev {

struct DeviceEvent {
    std::string action;    // "add", "remove", ...
    std::string subsystem; // "usb", "video4linux", ...
    std::string devpath;   // "/devices/pci0000:00/.../1-1"
};

// The seam: where device events come from. Receive never blocks: nullopt when none is pending.
class EventSource {
public:
    virtual ~EventSource() = default;
    virtual int Descriptor() const = 0;
    virtual std::optional<DeviceEvent> Receive() = 0;
};

// libudev's monitor, filtered to usb and video4linux: the "udev" source where a udev daemon runs
// (/run/udev/control exists), else the "kernel" source (containers, CI). Null when no monitor
// can be made. `source` receives the name of the source in use.
std::unique_ptr<EventSource> OpenLibudevSource(std::string* source = nullptr);

class RemovalMonitor {
public:
    explicit RemovalMonitor(std::unique_ptr<EventSource> source);
    ~RemovalMonitor();
    RemovalMonitor(const RemovalMonitor&) = delete;
    RemovalMonitor& operator=(const RemovalMonitor&) = delete;

    // Watches the source in the current dialog back end's loop (user-interface thread); false
    // without a source or a back end that can watch descriptors.
    bool Attach();
    // Takes every pending event and broadcasts the removals (user-interface thread).
    void Dispatch();

private:
    std::unique_ptr<EventSource> m_source;
    bool m_attached = false;
};

} // namespace notify::udev
