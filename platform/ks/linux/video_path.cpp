/*
 * Reorders entities breadth-first from the input terminals along their source links. `order`
 * serves both as the walk's queue and as the final index list, and `placed` keeps each entity to
 * one position even when it has several sources or the links form a cycle.
 */
#include "platform/ks/linux/video_path.h"

#include <algorithm>

namespace ks::uvc {

std::vector<Entity> AlongVideoPath(std::vector<Entity> entities) {
    const size_t n = entities.size();
    std::vector<bool> placed(n, false);
    std::vector<size_t> order; // indices into `entities`, walked as a queue
    order.reserve(n);
    const auto place = [&](size_t i) {
        placed[i] = true;
        order.push_back(i);
    };
    for (size_t i = 0; i < n; ++i)
        if (entities[i].subtype == kInputTerminal) place(i);
    for (size_t next = 0; next < order.size(); ++next) {
        // Consumers are found by matching this id in other entities' sources, for example a unit
        // whose source is the processing unit.
        const uint8_t source = entities[order[next]].id;
        for (size_t i = 0; i < n; ++i) {
            const std::vector<uint8_t>& from = entities[i].sources;
            if (!placed[i] && std::find(from.begin(), from.end(), source) != from.end()) place(i);
        }
    }
    for (size_t i = 0; i < n; ++i)
        if (!placed[i]) place(i);

    std::vector<Entity> path;
    path.reserve(n);
    for (size_t i : order) path.push_back(std::move(entities[i]));
    return path;
}

} // namespace ks::uvc
