// Switching the primary display to a screen mode given as two texts, the
// way the screen-mode control does it when its button is clicked:
//
//   1. the record of display mode 0 is read;
//   2. its fields mask becomes DM_PELSWIDTH | DM_PELSHEIGHT and its pixel
//      width and height the texts' numbers (rounded; a text that is not a
//      number counts as 0);
//   3. the mode is switched for now (CDS_FULLSCREEN);
//   4. when that worked, it is switched again and recorded
//      (CDS_UPDATEREGISTRY);
//   5. when the system needs a restart, "You've to reboot" asks Yes or No
//      (system-modal, title "Info") and Yes asks for a restart
//      (ExitWindowsEx with EWX_REBOOT);
//   6. any other answer shows "Display Settings Error", a carriage return
//      and "Mode is not supported !" (system-modal, title "Error").
//
// No failure reaches the caller: each step goes on from what the one before
// left. Boxes go through the message-box service.
#pragma once

#include <string_view>

namespace screenmode {

void ApplyScreenMode(std::u16string_view width, std::u16string_view height);

}  // namespace screenmode
