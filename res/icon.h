// The application icon IDR_MAINFRAME, a camera, drawn for each size it is shown at rather than
// scaled from one picture. The GTK back end shows these pictures; the Windows build turns them
// into the .ico of the resource script.
#pragma once
#include "platform/ui/resources.h"

#include <cstdint>
#include <span>

namespace res {

inline constexpr int kIconSizes[] = {16, 24, 32, 48, 256};

// The square picture at `size` pixels, one of kIconSizes: rows top to bottom, each pixel
// 0xAARRGGBB with straight (not premultiplied) alpha. Empty for any other size. Drawn on the
// first call; the pictures live as long as the program.
std::span<const uint32_t> IconPicture(int size);

// The icon resources of the module, one picture per size.
std::span<const ui::IconResource> Icons();

} // namespace res
