/*
 * Turns libudev device events into removal broadcasts for registered windows. OpenLibudevSource
 * builds a netlink monitor filtered to usb and video4linux and wraps it, with its udev context, in
 * a LibudevSource that owns both through UdevDeleter. RemovalMonitor::Attach hands the source's
 * descriptor to the current dialog back end. When the descriptor is readable, Dispatch drains the
 * pending events and sends each usb or video4linux "remove" as DBT_DEVICEREMOVECOMPLETE, naming
 * the device by its devpath. The destructor stops the watch only if Attach succeeded.
 */
#include "platform/notify/linux/removal_monitor.h"

#include "platform/notify/notify.h"
#include "platform/ui/window_model.h"
#include "platform/utf8.h"

#include <libudev.h>
#include <unistd.h>

namespace notify::udev {
namespace {

// One deleter serves all three libudev types; the pointer type picks the overload, and each
// overload drops one reference.
struct UdevDeleter {
    void operator()(struct udev* u) const { udev_unref(u); }
    void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

template <class T> using Owned = std::unique_ptr<T, UdevDeleter>;

// A null getter result becomes an empty string, so every DeviceEvent field holds a valid string.
std::string Text(const char* text) {
    return text ? text : "";
}

class LibudevSource final : public EventSource {
public:
    LibudevSource(Owned<struct udev> udev, Owned<udev_monitor> monitor)
        : m_udev(std::move(udev)), m_monitor(std::move(monitor)) {}

    int Descriptor() const override { return udev_monitor_get_fd(m_monitor.get()); }

    std::optional<DeviceEvent> Receive() override {
        // A null device means nothing is pending, and that ends the loop in Dispatch.
        Owned<udev_device> device(udev_monitor_receive_device(m_monitor.get()));
        if (!device) return std::nullopt;
        return DeviceEvent{Text(udev_device_get_action(device.get())),
                           Text(udev_device_get_subsystem(device.get())),
                           Text(udev_device_get_devpath(device.get()))};
    }

private:
    // Members are destroyed in reverse order, so the monitor is unreferenced before the udev
    // context it was made from.
    Owned<struct udev> m_udev;
    Owned<udev_monitor> m_monitor;
};

// Both conditions are needed: a usb "add" or a "remove" from another subsystem is ignored.
bool IsRemoval(const DeviceEvent& event) {
    return event.action == "remove" &&
           (event.subsystem == "usb" || event.subsystem == "video4linux");
}

} // namespace

std::unique_ptr<EventSource> OpenLibudevSource(std::string* source) {
    Owned<struct udev> udev(udev_new());
    if (!udev) return nullptr;
    // Without a udev daemon the "udev" source is silent; the kernel's own events still come.
    const char* name = access("/run/udev/control", F_OK) == 0 ? "udev" : "kernel";
    Owned<udev_monitor> monitor(udev_monitor_new_from_netlink(udev.get(), name));
    if (!monitor) return nullptr;
    // On any failure the early return frees the monitor and context through Owned, and `source`
    // stays unwritten.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "usb", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "video4linux", nullptr) <
            0 ||
        udev_monitor_enable_receiving(monitor.get()) < 0)
        return nullptr;
    if (source) *source = name;
    return std::make_unique<LibudevSource>(std::move(udev), std::move(monitor));
}

RemovalMonitor::RemovalMonitor(std::unique_ptr<EventSource> source) : m_source(std::move(source)) {}

// Attach succeeds only with a source, so m_source is non-null whenever m_attached is true.
RemovalMonitor::~RemovalMonitor() {
    if (m_attached)
        if (ui::Backend* backend = ui::CurrentBackend())
            backend->UnwatchDescriptor(m_source->Descriptor());
}

bool RemovalMonitor::Attach() {
    ui::Backend* backend = ui::CurrentBackend();
    if (!m_source || !backend) return false;
    // The callback captures this, so the monitor must outlive the watch; the destructor removes
    // it.
    m_attached = backend->WatchDescriptor(m_source->Descriptor(), [this] { Dispatch(); });
    return m_attached;
}

void RemovalMonitor::Dispatch() {
    if (!m_source) return;
    // Draining until Receive is empty lets one wake handle several queued events. A video4linux
    // removal is also sent with the USB interface class.
    while (std::optional<DeviceEvent> event = m_source->Receive())
        if (IsRemoval(*event))
            BroadcastInterface(DBT_DEVICEREMOVECOMPLETE, GUID_DEVINTERFACE_USB_DEVICE,
                               text::FromUtf8(event->devpath));
}

} // namespace notify::udev
