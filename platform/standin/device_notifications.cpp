// The registrations of windows for device notifications, for the systems that keep none of
// their own (Linux and the simulator call Broadcast); Windows keeps its own
// (platform/notify/win32).
#include "platform/notify/notify.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>

namespace notify {
namespace {

// Heap-allocated so its address stays fixed as the vector grows; that address is the HDEVNOTIFY
// handed out.
struct Entry {
    Registration registration;
};

std::mutex g_mutex;
std::vector<std::unique_ptr<Entry>> g_entries;

} // namespace

// Returns copies, so Broadcast sends messages without holding g_mutex and a window procedure may
// register or unregister meanwhile.
std::vector<Registration> Registrations() {
    std::lock_guard lock(g_mutex);
    std::vector<Registration> out;
    for (auto& e : g_entries) out.push_back(e->registration);
    return out;
}

void Broadcast(UINT event, const DEV_BROADCAST_HDR* data) {
    // Null or non-interface events reach every registered window; interface events go only to
    // windows whose class GUID matches.
    const bool isInterface = data && data->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE;
    const auto* item = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(data);
    std::vector<HWND> recipients;
    for (const Registration& r : Registrations())
        if (!isInterface || r.classGuid == item->dbcc_classguid) recipients.push_back(r.recipient);
    for (HWND hwnd : recipients)
        SendMessageW(hwnd, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(data));
}

void BroadcastInterface(UINT event, const GUID& classGuid, const std::wstring& name) {
    // The struct's own size already holds the first slot of dbcc_name, which leaves room after
    // name.size() characters for the closing NUL.
    const size_t bytes = sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) + name.size() * sizeof(wchar_t);
    auto storage = std::make_unique<std::byte[]>(bytes);
    // storage owns the bytes and frees them when this call returns. SendMessageW is synchronous,
    // so recipients get valid data but must not keep the pointer.
    auto* item = new (storage.get()) DEV_BROADCAST_DEVICEINTERFACE_W{};
    item->dbcc_size = static_cast<DWORD>(bytes);
    item->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    item->dbcc_classguid = classGuid;
    wchar_t* text = item->dbcc_name;
    for (size_t i = 0; i < name.size(); ++i) text[i] = name[i];
    text[name.size()] = L'\0';
    Broadcast(event, reinterpret_cast<const DEV_BROADCAST_HDR*>(item));
}

void ResetForTests() {
    std::lock_guard lock(g_mutex);
    g_entries.clear();
}

} // namespace notify

HDEVNOTIFY RegisterDeviceNotificationW(HWND recipient, const void* filter, DWORD flags) {
    const auto* item = notify::InterfaceFilter(recipient, filter, flags);
    // A filter that InterfaceFilter rejects registers nothing and yields a null handle.
    if (!item) return nullptr;
    auto entry = std::make_unique<notify::Entry>();
    entry->registration = {recipient, item->dbcc_classguid};
    std::lock_guard lock(notify::g_mutex);
    notify::g_entries.push_back(std::move(entry));
    return reinterpret_cast<HDEVNOTIFY>(notify::g_entries.back().get());
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY handle) {
    std::lock_guard lock(notify::g_mutex);
    // An unknown or already unregistered handle matches no entry and returns FALSE.
    for (auto it = notify::g_entries.begin(); it != notify::g_entries.end(); ++it)
        if (reinterpret_cast<HDEVNOTIFY>(it->get()) == handle) {
            notify::g_entries.erase(it);
            return TRUE;
        }
    return FALSE;
}
