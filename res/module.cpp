#include "res/resources.h"

namespace res {

extern const ui::DialogTemplate kDialogs[2];
extern const ui::StringTable kStrings[2];
extern const ui::IconResource kIcons[1];

const ui::ResourceModule& Module() {
    static const ui::ResourceModule module{kDialogs, kStrings, kIcons};
    return module;
}

} // namespace res
