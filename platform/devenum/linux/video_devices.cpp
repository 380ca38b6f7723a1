/*
 * Lists the V4L2 nodes named in sysfs and serves them through the enumerator interfaces.
 * VideoDevices takes the videoN entries in numeric order and opens each node to ask its
 * capabilities, keeping uvcvideo capture nodes. When opening is refused for permission, it instead
 * keeps a uvcvideo node with index 0 and records the error. Each CreateClassEnumerator call scans
 * again, and its monikers share each VideoDevice. A moniker gives a PropertyBag holding
 * FriendlyName and DevicePath, or binds to a capture filter opened by node name.
 */
#include "platform/devenum/linux/video_devices.h"

#include "platform/devenum/back_end_parts.h"
#include "platform/ks/linux/capture_filter.h"
#include "platform/ks/linux/kernel.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace devenum::v4l2 {
namespace {

constexpr char kClassDir[] = "/sys/class/video4linux";

// The number of a "videoN" name; -1 for any other name.
long NodeNumber(const std::string& name) {
    // The prefix test uses rfind at 0. At most 14 characters leaves nine digits, so n fits any
    // long: "video12" gives 12, while "video" and "videoA" give -1.
    if (name.rfind("video", 0) != 0 || name.size() == 5 || name.size() > 14) return -1;
    long n = 0;
    for (size_t i = 5; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string Base(const std::string& path) {
    // Without a '/', rfind gives npos and npos + 1 wraps to 0, so the whole string comes back; an
    // empty path stays empty.
    return path.substr(path.rfind('/') + 1);
}

// The text of a fixed-size field that need not end in NUL.
std::string FieldText(const uint8_t* field, size_t size) {
    const auto* chars = reinterpret_cast<const char*>(field);
    // A field filled to its size without a NUL yields exactly size characters.
    return std::string(chars, strnlen(chars, size));
}

bool Examine(kernel::Kernel& k, const std::string& name, VideoDevice* device) {
    const std::string dir = std::string(kClassDir) + "/" + name;
    device->name = name;
    // The parent of the resolved interface directory becomes DevicePath (/a/b/c gives /a/b). An
    // unresolvable link leaves it empty.
    const std::string interfaceDir = k.Resolve(dir + "/device");
    if (!interfaceDir.empty())
        device->devicePath = text::FromUtf8(interfaceDir.substr(0, interfaceDir.rfind('/')));

    // Open returns a negated errno, hence the comparisons with -EACCES and -EPERM.
    const int fd = k.Open("/dev/" + name);
    if (fd < 0) {
        if (fd != -EACCES && fd != -EPERM) return false; // gone, or not a node to use
        // Unreadable: what sysfs tells must do.
        if (Base(k.Resolve(dir + "/device/driver")) != "uvcvideo") return false;
        // Nodes other than index 0 are dropped, so a device with several nodes is listed once.
        if (Trimmed(k.ReadFile(dir + "/index").value_or("")) != "0") return false;
        device->friendlyName = text::FromUtf8(Trimmed(k.ReadFile(dir + "/name").value_or("")));
        // Stored positive; UnopenableDevices selects on it being nonzero.
        device->openError = -fd;
        return true;
    }
    v4l2_capability caps{};
    const int result = k.QueryCap(fd, &caps);
    // Only the answer is needed; binding a moniker opens the node again by name.
    k.Close(fd);
    if (result < 0) return false;
    const uint32_t deviceCaps =
        (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    if (FieldText(caps.driver, sizeof caps.driver) != "uvcvideo" ||
        !(deviceCaps & V4L2_CAP_VIDEO_CAPTURE))
        return false;
    device->friendlyName = text::FromUtf8(FieldText(caps.card, sizeof caps.card));
    return true;
}

std::shared_ptr<VideoDevice> Shared(VideoDevice device) {
    return std::make_shared<VideoDevice>(std::move(device));
}

class PropertyBag final : public ComObject<IPropertyBag> {
public:
    explicit PropertyBag(std::shared_ptr<const VideoDevice> device)
        : ComObject(IID_IPropertyBag), m_device(std::move(device)) {}

    HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
        // Only the two names are answered; any other gives E_FAIL.
        if (!name || !value) return E_POINTER;
        const std::wstring key = name;
        const std::wstring* text = nullptr;
        if (key == L"FriendlyName")
            text = &m_device->friendlyName;
        else if (key == L"DevicePath")
            text = &m_device->devicePath;
        if (!text) return E_FAIL;
        return ToVariant(*text, value);
    }

private:
    std::shared_ptr<const VideoDevice> m_device;
};

class Moniker final : public ComObject<IMoniker> {
public:
    explicit Moniker(std::shared_ptr<const VideoDevice> device)
        : ComObject(IID_IMoniker), m_device(std::move(device)) {}

    HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx*, IMoniker*, REFIID iid,
                                           void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        IBaseFilter* filter = nullptr;
        // The filter's reference passes to HandOut, which queries iid and drops it.
        const HRESULT hr = ks::uvc::OpenCaptureFilter(m_device->name, &filter);
        if (FAILED(hr)) return hr;
        return HandOut(filter, iid, object);
    }

    HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx*, IMoniker*, REFIID iid,
                                            void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IPropertyBag)) return E_NOINTERFACE;
        *object = static_cast<IPropertyBag*>(new PropertyBag(m_device));
        return S_OK;
    }

private:
    std::shared_ptr<const VideoDevice> m_device;
};

class ClassEnumerator final : public ComObject<IEnumMoniker> {
public:
    explicit ClassEnumerator(std::vector<VideoDevice> devices) : ComObject(IID_IEnumMoniker) {
        // Shared ownership keeps a device alive in monikers and bags after the enumerator is
        // released.
        for (VideoDevice& d : devices) m_devices.push_back(Shared(std::move(d)));
    }

    HRESULT STDMETHODCALLTYPE Next(ULONG count, IMoniker** monikers, ULONG* fetched) override {
        // fetched may be null only when count is 1. With three devices and the position at 2,
        // Next(2) yields one moniker, sets fetched to 1 and returns S_FALSE.
        if (!monikers || (count != 1 && !fetched)) return E_POINTER;
        ULONG n = 0;
        while (n < count && m_position < m_devices.size())
            monikers[n++] = new Moniker(m_devices[m_position++]);
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE Reset() override {
        // Rewinds the same list; it does not scan again.
        m_position = 0;
        return S_OK;
    }

private:
    std::vector<std::shared_ptr<const VideoDevice>> m_devices;
    size_t m_position = 0;
};

class SystemDeviceEnum final : public ComObject<ICreateDevEnum> {
public:
    SystemDeviceEnum() : ComObject(IID_ICreateDevEnum) {}

    HRESULT STDMETHODCALLTYPE CreateClassEnumerator(REFCLSID category, IEnumMoniker** enumerator,
                                                    DWORD) override {
        if (!enumerator) return E_POINTER;
        *enumerator = nullptr;
        // Another category answers like an empty one: S_FALSE with no enumerator.
        if (!(category == CLSID_VideoInputDeviceCategory)) return S_FALSE;
        std::vector<VideoDevice> devices = VideoDevices();
        if (devices.empty()) return S_FALSE;
        *enumerator = new ClassEnumerator(std::move(devices));
        return S_OK;
    }
};

} // namespace

HRESULT CreateSystemDeviceEnum(REFIID iid, void** object) {
    // On a failed query the new enumerator is deleted at once.
    return HandOut(new SystemDeviceEnum(), iid, object);
}

std::vector<VideoDevice> VideoDevices() {
    kernel::Kernel& k = kernel::Current();
    std::vector<std::pair<long, std::string>> nodes;
    for (const std::string& name : k.List(kClassDir))
        if (const long n = NodeNumber(name); n >= 0) nodes.emplace_back(n, name);
    // Pairs sort by number first, so video2 comes before video10.
    std::sort(nodes.begin(), nodes.end());
    std::vector<VideoDevice> devices;
    for (const auto& [number, name] : nodes) {
        VideoDevice device;
        if (Examine(k, name, &device)) devices.push_back(std::move(device));
    }
    return devices;
}

std::vector<VideoDevice> UnopenableDevices() {
    std::vector<VideoDevice> devices = VideoDevices();
    // Only permission-refused entries carry an openError, so just those remain; this runs a full
    // scan of its own.
    std::erase_if(devices, [](const VideoDevice& d) { return d.openError == 0; });
    return devices;
}

} // namespace devenum::v4l2
