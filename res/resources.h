// The updater's resources as data: the main dialog and the About box, the string table in its
// two languages and the application icon. Every dialog back end reads them from here.
#pragma once
#include "platform/ui/resources.h"
#include "res/resource.h"

namespace res {

const ui::ResourceModule& Module();

} // namespace res
