// The trace of a serial-flash sequence as SPI frames, so tests read like the bus:
// "EN1" / "EN0" for the SPI enable, then one string per selection with the bytes sent, "r" for
// each byte received and a final "." when the selection ended with a deselect.
#pragma once
#include "support/camera_fixture.h"

inline std::vector<std::string> SpiFrames(const sim::Camera& camera) {
    std::vector<std::string> frames;
    bool open = false;
    std::string tx;
    auto add = [&](const std::string& part) {
        if (!open) return;
        std::string& f = frames.back();
        f += (f.empty() ? "" : " ") + part;
    };
    for (const std::string& line : RegisterLines(camera)) {
        if (line.rfind("W1080=", 0) == 0) {
            frames.push_back(line.substr(6) == "00" ? "EN0" : "EN1");
            open = false;
        } else if (line == "W1091=00") {
            frames.emplace_back();
            open = true;
        } else if (line == "W1091=01") {
            if (open) frames.back() += ".";
            open = false;
        } else if (line.rfind("W1082=", 0) == 0) {
            tx = line.substr(6);
        } else if (line == "W1081=01") {
            add(tx);
        } else if (line == "W1081=02") {
            add("r");
        }
    }
    return frames;
}

// The opcodes of the frames, in order: the first byte sent after each select.
inline std::vector<std::string> SpiOpcodes(const sim::Camera& camera) {
    std::vector<std::string> out;
    for (const std::string& f : SpiFrames(camera))
        if (f.size() >= 2 && f != "EN0" && f != "EN1") out.push_back(f.substr(0, 2));
    return out;
}
