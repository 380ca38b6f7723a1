/*
 * Keeps one process-wide registry of simulated video devices behind a mutex and serves it through
 * the device enumerator's COM shapes. CreateClassEnumerator copies the registry's device list and
 * its Next fault into a ClassEnumerator, so AddDevice or Unplug calls made later don't change an
 * enumerator already handed out. Each Moniker and PropertyBag shares its Device through a
 * shared_ptr. Clearing the plugged flag in Unplug or Clear therefore makes BindToObject fail even
 * on monikers fetched earlier. Faults set with FailCategory and FailNextFrom stay in force until
 * Clear resets them.
 */
#include "platform/devenum/sim/devices.h"

#include "platform/devenum/back_end_parts.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace devenum::sim {
namespace {

// plugged is atomic because BindToObject reads it without the registry lock while Unplug stores it
// after releasing the lock.
struct Device {
    DeviceId id = 0;
    DeviceSpec spec;
    std::atomic<bool> plugged{true};
};

// from is -1 when there is no fault. With {2, E_FAIL}, Next calls 0 and 1 enumerate normally, and
// call 2 and every later one return E_FAIL.
struct NextFault {
    int from = -1;
    HRESULT status = S_OK;
};

// Every field is guarded by mutex. Clear never resets nextId, so a DeviceId is not reused within
// one process.
struct Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<Device>> devices;
    DeviceId nextId = 1;
    HRESULT categoryStatus = S_OK;
    NextFault nextFault;
};

// A function-local static, so it is built on first use and that first use is thread-safe.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// The filter of a video device that is not one of our cameras.
class PlainFilter final : public ComObject<IBaseFilter> {
public:
    PlainFilter() : ComObject(IID_IBaseFilter) {}
};

class PropertyBag final : public ComObject<IPropertyBag> {
public:
    explicit PropertyBag(std::shared_ptr<Device> device)
        : ComObject(IID_IPropertyBag), m_device(std::move(device)) {}

    // Only "FriendlyName" and "DevicePath" are known. An unknown name and a property left as
    // nullopt both give E_FAIL. Reading does not check plugged, so a bag still answers after its
    // device is unplugged.
    HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
        if (!name || !value) return E_POINTER;
        const std::wstring key = name;
        const std::optional<std::wstring>* property = nullptr;
        if (key == L"FriendlyName")
            property = &m_device->spec.friendlyName;
        else if (key == L"DevicePath")
            property = &m_device->spec.devicePath;
        if (!property || !property->has_value()) return E_FAIL;
        return ToVariant(**property, value);
    }

private:
    std::shared_ptr<Device> m_device;
};

class Moniker final : public ComObject<IMoniker> {
public:
    explicit Moniker(std::shared_ptr<Device> device)
        : ComObject(IID_IMoniker), m_device(std::move(device)) {}

    HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx*, IMoniker*, REFIID iid,
                                           void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // The configured bind status is checked before plugged, so a set failure wins even over an
        // unplugged device.
        if (FAILED(m_device->spec.bindObjectStatus)) return m_device->spec.bindObjectStatus;
        if (!m_device->plugged.load()) return HResultFromWin32(ERROR_DEVICE_NOT_CONNECTED);
        IBaseFilter* filter =
            m_device->spec.camera ? m_device->spec.camera->NewFilter() : new PlainFilter();
        return HandOut(filter, iid, object);
    }

    HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx*, IMoniker*, REFIID iid,
                                            void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // This status is returned whatever iid is asked for, because it is checked before the
        // interface.
        if (FAILED(m_device->spec.bindStorageStatus)) return m_device->spec.bindStorageStatus;
        if (!(iid == IID_IPropertyBag)) return E_NOINTERFACE;
        *object = static_cast<IPropertyBag*>(new PropertyBag(m_device));
        return S_OK;
    }

private:
    std::shared_ptr<Device> m_device;
};

class ClassEnumerator final : public ComObject<IEnumMoniker> {
public:
    ClassEnumerator(std::vector<std::shared_ptr<Device>> devices, NextFault fault)
        : ComObject(IID_IEnumMoniker), m_devices(std::move(devices)), m_fault(fault) {}

    // Counting three devices: Next(2) gives S_OK with 2 fetched, the next Next(2) gives S_FALSE
    // with 1, and Next(1) gives S_FALSE with 0. The pointer check comes before m_calls is counted,
    // so a rejected call does not use up a call number.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IMoniker** monikers, ULONG* fetched) override {
        if (!monikers || (count != 1 && !fetched)) return E_POINTER;
        if (fetched) *fetched = 0;
        const int call = m_calls++;
        if (m_fault.from >= 0 && call >= m_fault.from) return m_fault.status;
        ULONG n = 0;
        while (n < count && m_position < m_devices.size())
            monikers[n++] = new Moniker(m_devices[m_position++]);
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }

    // Only the position is rewound. m_calls keeps counting, so a fault from FailNextFrom still
    // applies after Reset.
    HRESULT STDMETHODCALLTYPE Reset() override {
        m_position = 0;
        return S_OK;
    }

private:
    std::vector<std::shared_ptr<Device>> m_devices;
    NextFault m_fault;
    size_t m_position = 0;
    int m_calls = 0;
};

class SystemDeviceEnum final : public ComObject<ICreateDevEnum> {
public:
    SystemDeviceEnum() : ComObject(IID_ICreateDevEnum) {}

    HRESULT STDMETHODCALLTYPE CreateClassEnumerator(REFCLSID category, IEnumMoniker** enumerator,
                                                    DWORD) override {
        if (!enumerator) return E_POINTER;
        *enumerator = nullptr;
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        // The category fault is checked before the category, so it is returned even for categories
        // that are not simulated.
        if (r.categoryStatus != S_OK) return r.categoryStatus;
        // Only video input devices are simulated; any other category is empty.
        if (!(category == CLSID_VideoInputDeviceCategory) || r.devices.empty()) return S_FALSE;
        *enumerator = new ClassEnumerator(r.devices, r.nextFault);
        return S_OK;
    }
};

} // namespace

HRESULT CreateSystemDeviceEnum(REFIID iid, void** object) {
    return HandOut(new SystemDeviceEnum(), iid, object);
}

// The device is built outside the lock and starts plugged. Only the id assignment and the
// insertion need the registry lock.
DeviceId AddDevice(DeviceSpec spec) {
    auto device = std::make_shared<Device>();
    device->spec = std::move(spec);
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    device->id = r.nextId++;
    r.devices.push_back(std::move(device));
    return r.devices.back()->id;
}

DeviceId AddCamera(const std::wstring& friendlyName, std::shared_ptr<::sim::Camera> camera) {
    DeviceSpec spec;
    spec.friendlyName = friendlyName;
    spec.devicePath = L"\\\\?\\usb#vid_0000&pid_0000#" + friendlyName;
    spec.camera = std::move(camera);
    return AddDevice(std::move(spec));
}

// The device leaves the list under the lock, but it is marked unplugged and its camera is
// unplugged after the lock is released. Monikers that still hold the shared_ptr keep the Device
// alive and see the cleared flag.
bool Unplug(DeviceId id) {
    std::shared_ptr<Device> device;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto it = std::find_if(r.devices.begin(), r.devices.end(),
                               [id](const auto& d) { return d->id == id; });
        if (it == r.devices.end()) return false;
        device = *it;
        r.devices.erase(it);
    }
    device->plugged.store(false);
    if (device->spec.camera) device->spec.camera->Unplug();
    return true;
}

void Clear() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Outstanding monikers fail to bind from now on. Unlike Unplug, Clear does not call the
    // camera's Unplug.
    for (const auto& device : r.devices) device->plugged.store(false);
    r.devices.clear();
    r.categoryStatus = S_OK;
    r.nextFault = {};
}

int DeviceCount() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return static_cast<int>(r.devices.size());
}

// S_OK restores normal creation, because CreateClassEnumerator compares against S_OK.
void FailCategory(HRESULT status) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.categoryStatus = status;
}

// The fault is copied into each enumerator when it is created, so it does not touch enumerators
// that already exist.
void FailNextFrom(int call, HRESULT status) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.nextFault = {call, status};
}

} // namespace devenum::sim
