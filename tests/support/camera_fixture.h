// A device object bound to a fresh simulated camera, in virtual time.
#pragma once
#include "link/xu_device.h"
#include "platform/rt/clock.h"
#include "sim/camera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct BoundCamera {
    BoundCamera() : camera(sim::Camera::Create()) {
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
