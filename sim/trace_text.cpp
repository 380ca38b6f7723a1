#include "sim/trace_text.h"

#include <cstdio>

namespace sim {

std::string TraceLine(const std::string& kind, unsigned selector, const uint8_t* data,
                      size_t length, HRESULT status) {
    std::string line = kind + " " + std::to_string(selector) + " ";
    char hex[9];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", data[i]);
        line += hex;
    }
    if (status != S_OK) {
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(status));
        line += std::string(" !") + hex;
    }
    return line;
}

std::string TraceLine(const Request& request) {
    const std::vector<uint8_t>& data = request.IsSet() ? request.sent : request.reply;
    return TraceLine(request.IsSet() ? "set" : "get", request.selector, data.data(), data.size(),
                     request.status);
}

} // namespace sim
