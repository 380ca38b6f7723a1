/*
 * Bundles the dialogs, string tables and icons into one resource module built on first call.
 */
#include "res/icon.h"
#include "res/resources.h"

namespace res {

extern const ui::DialogTemplate kDialogs[2];
extern const ui::StringTable kStrings[2];

const ui::ResourceModule& Module() {
    static const ui::ResourceModule module{kDialogs, kStrings, Icons()};
    return module;
}

} // namespace res
