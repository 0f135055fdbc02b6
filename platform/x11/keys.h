// Keys of the X keyboard as the platform's key messages: the classic
// virtual-key code of a key symbol.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstdint>

namespace platform::x11 {

// The virtual-key code for the key's unshifted symbol (letters as 'A'..'Z',
// digits as '0'..'9'), or 0 for a key the platform has no code for.
uint32_t VirtualKeyOf(xkb_keysym_t symbol);

}  // namespace platform::x11
