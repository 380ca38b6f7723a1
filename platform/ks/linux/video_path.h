// The order in which a camera's entities become topology nodes: along the video path, so the
// nodes read from the camera terminal towards the output as a platform's capture filter shows
// them, whatever order the descriptors list them in.
#pragma once
#include "platform/ks/linux/descriptors.h"

#include <vector>

namespace ks::uvc {

// A breadth-first walk downstream from the input terminals (in descriptor order); each entity's
// consumers (the entities that name it as a source) follow in descriptor order. Entities that
// no walk reaches come last, in descriptor order. Every entity appears once.
std::vector<Entity> AlongVideoPath(std::vector<Entity> entities);

} // namespace ks::uvc
