// The screen-mode switch and its messages.
#include "screenmode/apply_mode.h"

#include "host/variant.h"
#include "platform/display.h"
#include "platform/msgbox.h"
#include "platform/restart.h"

namespace screenmode {

using namespace platform;

namespace {

// The text as a whole number with the run time's conversion (rounding half
// to even), or 0 when it is not one.
uint32_t PixelsOf(std::u16string_view text) {
    host::Result<int32_t> n = host::ToI4(host::Variant(std::u16string(text)));
    return n ? static_cast<uint32_t>(*n) : 0;
}

}  // namespace

void ApplyScreenMode(std::u16string_view width, std::u16string_view height) {
    DEVMODEA mode{};
    EnumDisplaySettingsA(nullptr, 0, &mode);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = PixelsOf(width);
    mode.dmPelsHeight = PixelsOf(height);
    switch (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN)) {
        case DISP_CHANGE_SUCCESSFUL: ChangeDisplaySettingsA(&mode, CDS_UPDATEREGISTRY); break;
        case DISP_CHANGE_RESTART:
            if (MessageBox(nullptr, u"You've to reboot", u"Info", MB_YESNO | MB_SYSTEMMODAL) ==
                IDYES) {
                ExitWindowsEx(EWX_REBOOT, 0);
            }
            break;
        default:
            MessageBox(nullptr, u"Display Settings Error\rMode is not supported !", u"Error",
                       MB_OK | MB_SYSTEMMODAL);
            break;
    }
}

}  // namespace screenmode
