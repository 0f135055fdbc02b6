// The primary display's screen modes, as the original system's display
// settings calls see them: a list of supported modes, the mode in use now
// and the mode recorded in the registry, which is the one in use when a
// process starts.
//
// The list comes from the registry value "Modes" of
// HKEY_LOCAL_MACHINE\Hardware\Display: modes written WIDTHxHEIGHTxBITS
// separated by blanks, a mode followed by "!" taking effect only after a
// restart ("800x600x32 1024x768x32 1600x1200x32!"). Without the value the
// display offers kDefaultDisplayModes. The recorded mode is kept under
// HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Display (values
// "PelsWidth", "PelsHeight", "BitsPerPel", "DisplayFrequency"); without it
// the display starts in 1024 x 768 pixels at 32 bits.
//
// A display backend (a real screen) may be installed: then the list is the
// screen's modes, the mode in use is the screen's, a change switches the
// screen, and returning to the recorded mode (a null record) returns to the
// mode the screen had when the backend was installed. The recorded mode is
// still kept in the registry. Without a backend nothing changes.
//
// Threads: any thread; one mutex guards the mode in use and the backend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform {

// The ANSI device-mode record (156 bytes); only the display's fields are used.
struct DEVMODEA {
    char dmDeviceName[32] = {};
    uint16_t dmSpecVersion = 0;
    uint16_t dmDriverVersion = 0;
    uint16_t dmSize = 0;
    uint16_t dmDriverExtra = 0;
    uint32_t dmFields = 0;
    uint8_t dmPositionAndOrientation[16] = {};
    int16_t dmColor = 0, dmDuplex = 0, dmYResolution = 0, dmTTOption = 0, dmCollate = 0;
    char dmFormName[32] = {};
    uint16_t dmLogPixels = 0;
    uint32_t dmBitsPerPel = 0;
    uint32_t dmPelsWidth = 0;
    uint32_t dmPelsHeight = 0;
    uint32_t dmDisplayFlags = 0;
    uint32_t dmDisplayFrequency = 0;
    uint32_t dmICMMethod = 0, dmICMIntent = 0, dmMediaType = 0, dmDitherType = 0;
    uint32_t dmReserved1 = 0, dmReserved2 = 0, dmPanningWidth = 0, dmPanningHeight = 0;
};
static_assert(sizeof(DEVMODEA) == 156 && offsetof(DEVMODEA, dmFields) == 40 &&
                  offsetof(DEVMODEA, dmBitsPerPel) == 104 &&
                  offsetof(DEVMODEA, dmPelsWidth) == 108 && offsetof(DEVMODEA, dmPelsHeight) == 112,
              "the device-mode record keeps the original's layout");

inline constexpr uint32_t DM_BITSPERPEL = 0x00040000, DM_PELSWIDTH = 0x00080000,
                          DM_PELSHEIGHT = 0x00100000, DM_DISPLAYFREQUENCY = 0x00400000;
inline constexpr uint32_t CDS_UPDATEREGISTRY = 0x1, CDS_TEST = 0x2, CDS_FULLSCREEN = 0x4;
inline constexpr int32_t DISP_CHANGE_SUCCESSFUL = 0, DISP_CHANGE_RESTART = 1,
                         DISP_CHANGE_FAILED = -1, DISP_CHANGE_BADMODE = -2,
                         DISP_CHANGE_NOTUPDATED = -3, DISP_CHANGE_BADFLAGS = -4,
                         DISP_CHANGE_BADPARAM = -5;
inline constexpr uint32_t ENUM_CURRENT_SETTINGS = 0xFFFFFFFF, ENUM_REGISTRY_SETTINGS = 0xFFFFFFFE;

struct DisplayMode {
    uint32_t width = 0, height = 0, bitsPerPel = 32, frequency = 60;
    bool needsRestart = false;  // a change to it takes effect after a restart
    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

inline constexpr const char* kDefaultDisplayModes =
    "640x480x32 800x600x32 1024x768x32 1280x1024x32 1920x1080x32";

// A real screen's modes. Its functions are called from any thread, never
// with the display's lock held, and may block on the screen's server.
class DisplayBackend {
  public:
    virtual ~DisplayBackend() = default;
    // The modes the screen offers now.
    virtual std::vector<DisplayMode> Modes() = 0;
    // The mode the screen shows now.
    virtual DisplayMode Current() = 0;
    // Switches the screen to one of its modes; false when the server refuses.
    virtual bool Switch(const DisplayMode& mode) = 0;
};

// Installs a backend (null: none, the registry's list again) and returns
// the previous one.
std::shared_ptr<DisplayBackend> SetDisplayBackend(std::shared_ptr<DisplayBackend> backend);

// The supported modes, in the order of the list. A damaged "Modes" value is
// an error with code 13 naming the word that does not read.
Result<std::vector<DisplayMode>> DisplayModes();
// The mode in use, and the recorded one.
DisplayMode CurrentDisplayMode();
DisplayMode RecordedDisplayMode();

// Fills `devMode` with mode `modeNum` of the list, the mode in use
// (ENUM_CURRENT_SETTINGS) or the recorded one (ENUM_REGISTRY_SETTINGS).
// False beyond the list, for a device other than the primary display (null,
// "DISPLAY" or "\\.\DISPLAY1"), without a record, or when the list is damaged.
bool EnumDisplaySettingsA(const char* deviceName, uint32_t modeNum, DEVMODEA* devMode);

// Switches to the mode that the record's fields name (fields it leaves out
// keep the value in use). `flags`: 0 switches, CDS_FULLSCREEN switches for
// now, CDS_UPDATEREGISTRY switches and records the mode, CDS_TEST only says
// whether it could. A null record with flags 0 returns to the recorded mode.
// Results: DISP_CHANGE_SUCCESSFUL; DISP_CHANGE_RESTART for a mode that needs
// a restart (recorded with CDS_UPDATEREGISTRY, not switched to);
// DISP_CHANGE_BADMODE for a mode the display does not offer;
// DISP_CHANGE_BADFLAGS for unknown flags or full-screen with update-registry;
// DISP_CHANGE_NOTUPDATED when the registry cannot be written (the mode is
// switched); DISP_CHANGE_FAILED when the mode list is damaged or the
// screen refuses the switch.
int32_t ChangeDisplaySettingsA(const DEVMODEA* devMode, uint32_t flags);

}  // namespace platform
