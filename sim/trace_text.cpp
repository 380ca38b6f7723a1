/*
 * Builds one trace line from a kind letter, the selector in decimal and each byte as " %02X", with
 * " !" added for a failure. The Request form uses S with the sent bytes for a set, and G or Q with
 * the reply bytes otherwise.
 */
#include "sim/trace_text.h"

#include <cstdio>

namespace sim {

std::string TraceLine(char kind, unsigned selector, const uint8_t* data, size_t length,
                      bool failed) {
    std::string line = kind + std::to_string(selector);
    // Room for a space, two hex digits and the terminating NUL.
    char hex[4];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", data[i]);
        line += hex;
    }
    return failed ? line + " !" : line;
}

std::string TraceLine(const Request& request) {
    const bool set = request.IsSet();
    const std::vector<uint8_t>& data = set ? request.sent : request.reply;
    return TraceLine(set               ? 'S'
                     : request.IsGet() ? 'G'
                                       : 'Q',
                     request.selector, data.data(), data.size(), request.status != S_OK);
}

} // namespace sim
