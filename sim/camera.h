// A simulated camera as the system sees it: a capture filter whose extension unit carries the
// register, memory and flash requests to a simulated controller. Every request is traced, and
// faults can be injected at a given request.
#pragma once
#include "platform/ks/ks.h"
#include "sim/controller.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sim {

struct Request {
    ULONG selector = 0;
    ULONG flags = 0;
    ULONG nodeId = 0;
    std::vector<uint8_t> sent;  // the data buffer as the host passed it
    std::vector<uint8_t> reply; // the data buffer as returned (gets only)
    HRESULT status = S_OK;
    bool IsSet() const { return (flags & KSPROPERTY_TYPE_SET) != 0; }
    bool IsGet() const { return (flags & KSPROPERTY_TYPE_GET) != 0; }
};

struct TopologyNode {
    GUID type{};
    HRESULT typeStatus = S_OK;     // result of get_NodeType
    HRESULT instanceStatus = S_OK; // result of CreateNodeInstance
    HRESULT queryStatus = S_OK;    // answer to the set-support query through the node
};

constexpr GUID kOtherNodeType = {
    0x3A5ACC00, 0xC557, 0x11D0, {0x8A, 0x2B, 0x00, 0xA0, 0xC9, 0x25, 0x5A, 0xC1}};

// What silent corruption changes in a request: the data it carries, the register, memory or
// flash address it names, its read/write choice, or the bank bit of a flash transfer.
enum class Corruption { Data, Address, ReadWrite, Bank };

// What the camera does to one request, as a fault plan decides it: answer with `status`
// (S_OK: carry it out), change it on its way (`corrupt`), fill only the first `replyBytes`
// bytes of a reply and say so (negative: the whole reply), or put `replyAt2` in byte 2 of a
// register reply (the value read; negative: the controller's).
struct PlannedFault {
    HRESULT status = S_OK;
    bool corrupt = false;
    Corruption corruption = Corruption::Data;
    uint32_t seed = 0;
    int replyBytes = -1;
    int replyAt2 = -1;
};

// Status of every request after the camera was pulled out.
constexpr HRESULT kUnpluggedStatus = HResultFromWin32(ERROR_DEVICE_NOT_CONNECTED);
// Status of a request to a node id on which the extension unit does not answer.
constexpr HRESULT kNoSuchNodeStatus = HResultFromWin32(ERROR_NOT_FOUND);
// Status of a register request the controller does not answer (no such register).
constexpr HRESULT kStallStatus = HResultFromWin32(ERROR_GEN_FAILURE);

class Camera : public std::enable_shared_from_this<Camera> {
public:
    static std::shared_ptr<Camera> Create();

    // A new reference to the camera's capture filter.
    IBaseFilter* NewFilter();

    Controller controller;

    // Topology: node 0 another unit, node 1 the extension unit, unless a test sets otherwise.
    std::vector<TopologyNode> nodes;
    // Node ids on which register, memory and flash requests are answered.
    std::vector<ULONG> requestNodeIds{1};
    // Byte 2 of a memory reply; negative: the count asked for.
    int memoryReplyCount = -1;

    // Faults, by zero-based request index over all requests of this camera.
    void FailAt(int index, HRESULT status);
    void UnplugAt(int index); // from this request on every request fails
    void RefuseControlFrom(int index);
    void RefuseTopology(bool refuse);
    void Unplug(); // now
    // Silent corruption: one bit, picked by `seed`, of what `what` names in request `index`
    // changes on its way while the status still says success. Data: a written value or flash
    // block, or the data of a reply. Address: the 16 address bits of a set, so a write lands
    // elsewhere. ReadWrite: a register set's read becomes a write or back, a flash transfer's
    // read bit flips. Bank: a flash transfer's upper-bank bit. Requests without that field are
    // left alone.
    void CorruptAt(int index, uint32_t seed, Corruption what = Corruption::Data);
    // True when `request` (as the trace keeps it) has the field that `what` changes.
    static bool CanCorrupt(const Request& request, Corruption what);
    // Asked before each request that no armed fault above takes; called under the camera's
    // lock, so it must not call back into the camera.
    void SetFaultPlan(std::function<PlannedFault(int index, const Request&)> plan);
    void Replug();
    bool IsPlugged() const;

    // Called after each request, outside the camera's lock.
    void SetRequestHook(std::function<void(int index, const Request&)> hook);

    std::vector<Request> Trace() const;
    int RequestCount() const;
    void ClearTrace();
    // Off: requests are counted and seen by the hook but not kept, so a long run costs neither
    // the trace's time nor its memory. On by default.
    void SetTracing(bool on);

    // Used by the filter and its interfaces.
    // `bytesReturned`, when given, receives the length of the reply the camera filled.
    HRESULT Handle(KSPROPERTY* property, ULONG propertyLength, void* data, ULONG dataLength,
                   ULONG nodeScope, ULONG* bytesReturned = nullptr);
    bool ControlRefused() const;
    bool TopologyRefused() const;

private:
    Camera();
    HRESULT Execute(const KSP_NODE& node, uint8_t* data, ULONG dataLength, ULONG nodeScope);
    HRESULT ExecuteCorrupted(const KSP_NODE& node, uint8_t* data, ULONG dataLength, ULONG nodeScope,
                             Corruption what, uint32_t seed);
    HRESULT ExecutePlanned(const KSP_NODE& node, uint8_t* data, ULONG dataLength, ULONG nodeScope,
                           const PlannedFault& fault, ULONG* bytesReturned);

    mutable std::mutex m_mutex;
    std::vector<Request> m_trace;
    int m_count = 0;
    std::vector<std::pair<int, HRESULT>> m_failures;
    struct ArmedCorruption {
        int index;
        Corruption what;
        uint32_t seed;
    };
    std::vector<ArmedCorruption> m_corruptions;
    std::function<PlannedFault(int, const Request&)> m_plan;
    int m_unplugAt = -1;
    int m_refuseControlFrom = -1;
    bool m_refuseTopology = false;
    bool m_unplugged = false;
    bool m_tracing = true;
    std::vector<uint8_t> m_registerLatch = std::vector<uint8_t>(4, 0);
    std::vector<uint8_t> m_memoryLatch = std::vector<uint8_t>(12, 0);
    std::vector<uint8_t> m_flashLatch = std::vector<uint8_t>(11, 0);
    std::function<void(int, const Request&)> m_hook;
};

} // namespace sim
