// A picture of the shell's notification area as the taskbar shows it: a
// sunken strip holding each icon's picture at 16 x 16 pixels, in the order
// the icons were added, over the taskbar's face. An icon whose handle is no
// live picture of the run time leaves its place empty.
//
// Threads: any thread (the area is read under its own lock).
#pragma once

#include "platform/gfx/gdi.h"

namespace runtime {

// The caller owns the bitmap (DeleteObject).
platform::HBITMAP PaintNotifyArea();

}  // namespace runtime
