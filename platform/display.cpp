// The primary display's modes: the list from the registry or a real
// screen's backend, the mode in use and the recorded mode.
#include "platform/display.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/display_backend.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace platform {

namespace {

// Answers queries and changes of the primary display's mode from one of two sources: an installed
// backend, or else the registry plus a mode held in this process. Reading the list or the current
// mode asks Backend first and falls back when it returns null. A change is matched against
// DisplayModes, applied by Use and, if asked for, written by Record. One mutex guards the shared
// state, and it is not held during calls into a backend, since those may block.
constexpr const char* kDisplayKey = "Hardware\\Display";
constexpr const char* kRecordKey = "System\\CurrentControlSet\\Control\\Display";
constexpr DisplayMode kStartMode{1024, 768, 32, 60, false};

// The current field is used while no backend is installed. Installing one leaves it alone, so an
// earlier override applies again once the backend is removed.
struct Display {
    std::mutex mutex;
    std::optional<DisplayMode> current;       // guarded by mutex; unset: the recorded mode
    std::shared_ptr<DisplayBackend> backend;  // guarded by mutex
    DisplayMode backendStart;                 // guarded by mutex; the screen's mode at install
};

Display& TheDisplay() {
    // Allocated once and not deleted, so it stays valid for code that still runs while the process
    // exits.
    static Display* d = new Display;
    return *d;
}

std::optional<uint32_t> ReadNumber(std::string_view text) {
    // Nine digits give at most 999999999, which fits in 32 bits, so the sum below cannot overflow.
    if (text.empty() || text.size() > 9) return std::nullopt;
    uint32_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + uint32_t(c - '0');
    }
    return n;
}

std::optional<DisplayMode> ReadMode(std::string word) {
    DisplayMode mode;
    if (!word.empty() && word.back() == '!') {
        mode.needsRestart = true;
        word.pop_back();
    }
    // For "1600x1200x32" x1 is 4 and x2 is 9, giving 1600, 1200 and 32. Without a first x the
    // second search starts at npos and finds nothing either. The frequency is not part of the word
    // and stays at its default of 60.
    size_t x1 = word.find('x'), x2 = word.find('x', x1 == std::string::npos ? x1 : x1 + 1);
    if (x1 == std::string::npos || x2 == std::string::npos) return std::nullopt;
    auto w = ReadNumber(std::string_view(word).substr(0, x1));
    auto h = ReadNumber(std::string_view(word).substr(x1 + 1, x2 - x1 - 1));
    auto b = ReadNumber(std::string_view(word).substr(x2 + 1));
    if (!w || !h || !b || *w == 0 || *h == 0 || *b == 0) return std::nullopt;
    mode.width = *w;
    mode.height = *h;
    mode.bitsPerPel = *b;
    return mode;
}

void Fill(const DisplayMode& mode, DEVMODEA* devMode) {
    *devMode = DEVMODEA{};
    std::strcpy(devMode->dmDeviceName, "DISPLAY");
    devMode->dmSpecVersion = 0x0401;
    devMode->dmSize = sizeof(DEVMODEA);
    // These bits make a filled record usable as a request: ChangeDisplaySettingsA then matches all
    // four values, the frequency included.
    devMode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    devMode->dmBitsPerPel = mode.bitsPerPel;
    devMode->dmPelsWidth = mode.width;
    devMode->dmPelsHeight = mode.height;
    devMode->dmDisplayFrequency = mode.frequency;
}

bool IsPrimaryDisplay(const char* name) {
    return !name || EqualsNoCase(name, "DISPLAY") || EqualsNoCase(name, "\\\\.\\DISPLAY1");
}

// The installed backend. The first call gives a display backend its chance
// to start (and install one).
std::shared_ptr<DisplayBackend> Backend() {
    // Called before the lock is taken, because installing a backend goes through
    // SetDisplayBackend, which locks the same mutex.
    DisplayPresenter();
    Display& d = TheDisplay();
    std::lock_guard lock(d.mutex);
    return d.backend;
}

// Makes `mode` the mode in use: the screen's when a backend is installed.
bool Use(const DisplayMode& mode) {
    if (std::shared_ptr<DisplayBackend> backend = Backend()) return backend->Switch(mode);
    Display& d = TheDisplay();
    std::lock_guard lock(d.mutex);
    d.current = mode;
    return true;
}

Status Record(const DisplayMode& mode) {
    return Registry::Update([&](RegistryTree& tree) -> Status {
        RegistryKey& key = tree.Create(Hive::LocalMachine, kRecordKey);
        key.SetValue("PelsWidth", std::to_string(mode.width));
        key.SetValue("PelsHeight", std::to_string(mode.height));
        key.SetValue("BitsPerPel", std::to_string(mode.bitsPerPel));
        key.SetValue("DisplayFrequency", std::to_string(mode.frequency));
        return {};
    });
}

}  // namespace

std::shared_ptr<DisplayBackend> SetDisplayBackend(std::shared_ptr<DisplayBackend> backend) {
    DisplayMode start = backend ? backend->Current() : DisplayMode{};
    Display& d = TheDisplay();
    std::lock_guard lock(d.mutex);
    d.backendStart = start;
    // Leaves the former backend in the parameter, so the caller receives it and it is not
    // destroyed under the lock.
    std::swap(d.backend, backend);
    return backend;
}

Result<std::vector<DisplayMode>> DisplayModes() {
    if (std::shared_ptr<DisplayBackend> backend = Backend()) return backend->Modes();
    Result<std::string> stored = Registry::QueryValue(Hive::LocalMachine, kDisplayKey, "Modes");
    // A missing value gives the default list, but an empty one gives an empty list and no error.
    std::string list = stored ? *stored : kDefaultDisplayModes;
    std::vector<DisplayMode> modes;
    std::istringstream words(list);
    std::string word;
    while (words >> word) {
        std::optional<DisplayMode> mode = ReadMode(word);
        if (!mode) return Error{kErrorInvalidData, "display mode \"" + word + "\" does not read"};
        modes.push_back(*mode);
    }
    return modes;
}

DisplayMode RecordedDisplayMode() {
    DisplayMode mode = kStartMode;
    auto read = [](const char* name, uint32_t* into) {
        Result<std::string> v = Registry::QueryValue(Hive::LocalMachine, kRecordKey, name);
        if (!v) return;
        // A missing, unreadable or zero value keeps that field of kStartMode: a record with just
        // PelsWidth 1280 reads as 1280 by 768 at 32 bits.
        if (std::optional<uint32_t> n = ReadNumber(*v); n && *n > 0) *into = *n;
    };
    read("PelsWidth", &mode.width);
    read("PelsHeight", &mode.height);
    read("BitsPerPel", &mode.bitsPerPel);
    read("DisplayFrequency", &mode.frequency);
    return mode;
}

DisplayMode CurrentDisplayMode() {
    if (std::shared_ptr<DisplayBackend> backend = Backend()) return backend->Current();
    {
        Display& d = TheDisplay();
        std::lock_guard lock(d.mutex);
        if (d.current) return *d.current;
    }
    return RecordedDisplayMode();
}

bool EnumDisplaySettingsA(const char* deviceName, uint32_t modeNum, DEVMODEA* devMode) {
    if (!devMode || !IsPrimaryDisplay(deviceName)) return false;
    if (modeNum == ENUM_CURRENT_SETTINGS) {
        Fill(CurrentDisplayMode(), devMode);
        return true;
    }
    if (modeNum == ENUM_REGISTRY_SETTINGS) {
        Fill(RecordedDisplayMode(), devMode);
        return true;
    }
    Result<std::vector<DisplayMode>> modes = DisplayModes();
    if (!modes || modeNum >= modes->size()) return false;
    Fill((*modes)[modeNum], devMode);
    return true;
}

int32_t ChangeDisplaySettingsA(const DEVMODEA* devMode, uint32_t flags) {
    if (flags & ~(CDS_UPDATEREGISTRY | CDS_TEST | CDS_FULLSCREEN)) return DISP_CHANGE_BADFLAGS;
    if ((flags & CDS_UPDATEREGISTRY) && (flags & CDS_FULLSCREEN)) return DISP_CHANGE_BADFLAGS;
    Display& d = TheDisplay();
    if (!devMode) {
        if (flags != 0) return DISP_CHANGE_BADPARAM;
        std::shared_ptr<DisplayBackend> backend = Backend();
        std::unique_lock lock(d.mutex);
        if (backend) {
            DisplayMode start = d.backendStart;
            lock.unlock();
            return backend->Switch(start) ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
        }
        // Drops the override, so CurrentDisplayMode falls back to the recorded mode.
        d.current.reset();
        return DISP_CHANGE_SUCCESSFUL;
    }
    Result<std::vector<DisplayMode>> modes = DisplayModes();
    if (!modes) return DISP_CHANGE_FAILED;
    // Starting from the mode in use fills in the fields the record leaves out. With 1024x768x32 in
    // use, a request for width 800 alone becomes 800x768x32, which the default list lacks, so it
    // is a bad mode.
    DisplayMode wanted = CurrentDisplayMode();
    if (devMode->dmFields & DM_PELSWIDTH) wanted.width = devMode->dmPelsWidth;
    if (devMode->dmFields & DM_PELSHEIGHT) wanted.height = devMode->dmPelsHeight;
    if (devMode->dmFields & DM_BITSPERPEL) wanted.bitsPerPel = devMode->dmBitsPerPel;
    // Without a requested frequency the first entry with the right size and depth wins. Modes read
    // from the registry all have 60, so asking for 75 there finds none.
    const bool anyFrequency = !(devMode->dmFields & DM_DISPLAYFREQUENCY);
    if (!anyFrequency) wanted.frequency = devMode->dmDisplayFrequency;
    const DisplayMode* offered = nullptr;
    for (const DisplayMode& m : *modes) {
        if (m.width == wanted.width && m.height == wanted.height &&
            m.bitsPerPel == wanted.bitsPerPel &&
            (anyFrequency || m.frequency == wanted.frequency)) {
            offered = &m;
            break;
        }
    }
    if (!offered) return DISP_CHANGE_BADMODE;
    DisplayMode mode = *offered;
    mode.needsRestart = false;
    if (flags & CDS_TEST)
        return offered->needsRestart ? DISP_CHANGE_RESTART : DISP_CHANGE_SUCCESSFUL;
    if (offered->needsRestart) {
        if (!(flags & CDS_UPDATEREGISTRY)) return DISP_CHANGE_RESTART;
        // The mode in use stays until the restart, whatever is recorded.
        if (!Use(CurrentDisplayMode())) return DISP_CHANGE_FAILED;
        // Must follow the Use call: with no override set, the mode in use is read from the record,
        // so writing first would make the new mode current before the restart.
        return Record(mode) ? DISP_CHANGE_RESTART : DISP_CHANGE_NOTUPDATED;
    }
    // Switching comes before recording, so a mode the screen refuses is not recorded.
    if (!Use(mode)) return DISP_CHANGE_FAILED;
    if ((flags & CDS_UPDATEREGISTRY) && !Record(mode)) return DISP_CHANGE_NOTUPDATED;
    return DISP_CHANGE_SUCCESSFUL;
}

}  // namespace platform
