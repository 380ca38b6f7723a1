// A device object bound to a fresh simulated camera, in virtual time.
#pragma once
#include "link/xu_device.h"
#include "platform/rt/clock.h"
#include "sim/camera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct BoundCamera {
    BoundCamera() : BoundCamera(sim::Camera::Create()) {}
    explicit BoundCamera(std::shared_ptr<sim::Camera> simCamera) : camera(std::move(simCamera)) {
        device.BindFilter(camera->NewFilter());
        device.m_nodeId = 1;
    }
    std::shared_ptr<sim::Camera> camera;
    CXuDevice device;
    rt::ScopedVirtualClock clock;
};

class CameraTest : public ::testing::Test, public BoundCamera {};

// Bytes as "1F 10 00 FF", for readable trace assertions.
inline std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        s += buf;
    }
    return s;
}

// The trace as one line per request: "S1 1F 10 00 FF" (set, selector 1) or "G1 00 00 00 00".
inline std::vector<std::string> TraceLines(const sim::Camera& camera) {
    std::vector<std::string> lines;
    for (const sim::Request& r : camera.Trace()) {
        std::string kind = r.IsSet() ? "S" : r.IsGet() ? "G" : "Q";
        lines.push_back(kind + std::to_string(r.selector) + (r.sent.empty() ? "" : " ") +
                        Hex(r.sent));
    }
    return lines;
}

// The register accesses of the trace, one line each: "W1080=01" for a write, "R1084=01" for a
// read and the value it gave, with "!" for a request that failed. Other requests appear as in
// TraceLines.
inline std::vector<std::string> RegisterLines(const sim::Camera& camera) {
    std::vector<std::string> lines;
    const std::vector<sim::Request> trace = camera.Trace();
    char buf[16];
    for (size_t i = 0; i < trace.size(); ++i) {
        const sim::Request& r = trace[i];
        if (r.selector != 1 || !r.IsSet() || r.sent.size() != 4) {
            std::string kind = r.IsSet() ? "S" : r.IsGet() ? "G" : "Q";
            lines.push_back(kind + std::to_string(r.selector) + (r.sent.empty() ? "" : " ") +
                            Hex(r.sent));
            continue;
        }
        const unsigned address = r.sent[0] | r.sent[1] << 8;
        if (r.sent[3] != 0xFF) {
            snprintf(buf, sizeof buf, "W%04X=%02X", address, r.sent[2]);
            lines.push_back(std::string(buf) + (r.status == S_OK ? "" : "!"));
            continue;
        }
        const bool hasGet = r.status == S_OK && i + 1 < trace.size() && trace[i + 1].IsGet() &&
                            trace[i + 1].selector == 1;
        if (hasGet) ++i;
        if (hasGet && trace[i].status == S_OK && trace[i].reply.size() == 4)
            snprintf(buf, sizeof buf, "R%04X=%02X", address, trace[i].reply[2]);
        else
            snprintf(buf, sizeof buf, "R%04X!", address);
        lines.push_back(buf);
    }
    return lines;
}
