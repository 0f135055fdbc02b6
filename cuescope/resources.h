// The add-in library's resources: the tool window's caption, the toolbar
// button's caption and the button's face picture, looked up by number as
// the host run time's resource functions do.
#pragma once

#include <string>

#include "host/com.h"
#include "host/errors.h"
#include "runtime/font.h"

namespace cuescope {

inline constexpr int kResToolWindowCaption = 10;  // "CueScope"
inline constexpr int kResButtonCaption = 200;     // "CueScope Window"
inline constexpr int kResButtonFace = 1000;       // 16 x 16 picture

// The string resource `id`; error 326 "Resource with identifier 'id' not
// found" for a number the library does not hold.
host::Result<std::u16string> LoadResString(int id);

// A new picture object holding the 16 x 16 picture resource `id`; error
// 326 for an unknown number.
host::Result<host::ComPtr<runtime::Picture>> LoadResPicture(int id);

}  // namespace cuescope
