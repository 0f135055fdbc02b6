// The table from X key symbols to the classic virtual-key codes.
#include "platform/x11/keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace platform::x11 {

namespace {

// Keys whose codes follow no run are paired here one by one, and VirtualKeyOf searches this table
// only after its range checks fail, so an entry for a letter, digit or F1 to F24 would never be
// reached. Several symbols may share a code, as both Shift keys give 0x10, but a symbol listed
// twice would use its first entry.
constexpr std::pair<xkb_keysym_t, uint32_t> kKeys[] = {
    {XKB_KEY_BackSpace, 0x08},    {XKB_KEY_Tab, 0x09},         {XKB_KEY_ISO_Left_Tab, 0x09},
    {XKB_KEY_Return, 0x0D},       {XKB_KEY_KP_Enter, 0x0D},    {XKB_KEY_Shift_L, 0x10},
    {XKB_KEY_Shift_R, 0x10},      {XKB_KEY_Control_L, 0x11},   {XKB_KEY_Control_R, 0x11},
    {XKB_KEY_Alt_L, 0x12},        {XKB_KEY_Alt_R, 0x12},       {XKB_KEY_Pause, 0x13},
    {XKB_KEY_Caps_Lock, 0x14},    {XKB_KEY_Escape, 0x1B},      {XKB_KEY_space, 0x20},
    {XKB_KEY_Prior, 0x21},        {XKB_KEY_Next, 0x22},        {XKB_KEY_End, 0x23},
    {XKB_KEY_Home, 0x24},         {XKB_KEY_Left, 0x25},        {XKB_KEY_Up, 0x26},
    {XKB_KEY_Right, 0x27},        {XKB_KEY_Down, 0x28},        {XKB_KEY_Print, 0x2C},
    {XKB_KEY_Insert, 0x2D},       {XKB_KEY_Delete, 0x2E},      {XKB_KEY_Super_L, 0x5B},
    {XKB_KEY_Super_R, 0x5C},      {XKB_KEY_Menu, 0x5D},        {XKB_KEY_KP_Multiply, 0x6A},
    {XKB_KEY_KP_Add, 0x6B},       {XKB_KEY_KP_Subtract, 0x6D}, {XKB_KEY_KP_Decimal, 0x6E},
    {XKB_KEY_KP_Divide, 0x6F},    {XKB_KEY_Num_Lock, 0x90},    {XKB_KEY_Scroll_Lock, 0x91},
    {XKB_KEY_semicolon, 0xBA},    {XKB_KEY_equal, 0xBB},       {XKB_KEY_comma, 0xBC},
    {XKB_KEY_minus, 0xBD},        {XKB_KEY_period, 0xBE},      {XKB_KEY_slash, 0xBF},
    {XKB_KEY_grave, 0xC0},        {XKB_KEY_bracketleft, 0xDB}, {XKB_KEY_backslash, 0xDC},
    {XKB_KEY_bracketright, 0xDD}, {XKB_KEY_apostrophe, 0xDE},
};

}  // namespace

// A shifted symbol other than a capital letter finds nothing: XKB_KEY_exclam gives 0, not the code
// of the 1 key.
uint32_t VirtualKeyOf(xkb_keysym_t symbol) {
    // Both cases of a letter give one code: XKB_KEY_c and XKB_KEY_C each become 'A' + 2, or 0x43.
    if (symbol >= XKB_KEY_a && symbol <= XKB_KEY_z) return 'A' + (symbol - XKB_KEY_a);
    if (symbol >= XKB_KEY_A && symbol <= XKB_KEY_Z) return 'A' + (symbol - XKB_KEY_A);
    if (symbol >= XKB_KEY_0 && symbol <= XKB_KEY_9) return '0' + (symbol - XKB_KEY_0);
    // Keypad digits stay distinct from the main row: XKB_KEY_KP_5 gives 0x65, XKB_KEY_5 gives
    // 0x35. Keypad navigation symbols such as XKB_KEY_KP_Home match nothing and give 0.
    if (symbol >= XKB_KEY_KP_0 && symbol <= XKB_KEY_KP_9) return 0x60 + (symbol - XKB_KEY_KP_0);
    // F5 gives 0x70 + 4 = 0x74, and F24 ends the run at 0x87.
    if (symbol >= XKB_KEY_F1 && symbol <= XKB_KEY_F24) return 0x70 + (symbol - XKB_KEY_F1);
    // The scan is linear, so entries need no sorting.
    auto it = std::find_if(std::begin(kKeys), std::end(kKeys),
                           [symbol](const auto& entry) { return entry.first == symbol; });
    return it != std::end(kKeys) ? it->second : 0;
}

}  // namespace platform::x11
