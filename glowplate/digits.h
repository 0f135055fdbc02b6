// The digit model of the seven-segment display: the segment code of a cell,
// the table from characters to segment codes, and how a text is laid out
// into the cells of the show mask under DigitsTotal, DigitsAfterComma and
// ShowLeadingZeros.
//
// Segment code (bits of a show-mask entry; only the low 8 are painted, the
// others are kept and returned):
//   0x01 top   0x02 upper-left   0x04 upper-right   0x08 middle
//   0x10 lower-left   0x20 lower-right   0x40 bottom   0x80 decimal point
//
// FormatText works on the Windows-1252 form of the text at any length: a
// leading "-" is the sign, a "." is appended when there is none, the integer
// part is right-aligned against the first "." into DigitsTotal -
// DigitsAfterComma cells (blank, or "0" with leading zeros, where the text
// is shorter; its leftmost characters dropped where longer), the fraction
// fills DigitsAfterComma cells (truncated, "0" where the text is shorter),
// each point marker lights the point of the cell before it (a blank cell
// becoming "0."), and the sign takes the cell before the first shown
// character (cell 0 when cell 1 is not blank). Cells from DigitsTotal to 31
// keep what they held. Nothing fails: unknown characters are blank cells.
//
// Threads: one instance belongs to the host's user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace glowplate {

inline constexpr int32_t kCellCount = 32;
using ShowMask = std::array<int32_t, kCellCount>;

inline constexpr int32_t kSegTop = 0x01, kSegUpperLeft = 0x02, kSegUpperRight = 0x04,
                         kSegMiddle = 0x08, kSegLowerLeft = 0x10, kSegLowerRight = 0x20,
                         kSegBottom = 0x40, kSegPoint = 0x80;

// The segment code of one 8-bit character: the digits, "-" and "."; 0 (a
// blank cell) for every other character.
uint8_t CharToSegments(char c);

// Lays `text` out into cells 0 .. digitsTotal - 1 of `mask` (digitsTotal
// within 0..32; digitsAfterComma at least 0, and it may exceed digitsTotal).
void FormatText(std::u16string_view text, int32_t digitsTotal, int32_t digitsAfterComma,
                int32_t showLeadingZeros, ShowMask& mask);

// The digit properties with their setters' checks; every accepted change
// formats the text again.
class DigitModel {
  public:
    static constexpr int32_t kMaxDigits = 32;

    // Defaults: 8 digits, 2 after the point, no leading zeros, the text "0".
    DigitModel();

    int32_t DigitsTotal() const { return digitsTotal_; }
    // False, changing nothing, for a value outside 0..32.
    bool SetDigitsTotal(int32_t value);
    int32_t DigitsAfterComma() const { return digitsAfterComma_; }
    // False, changing nothing, for a value below 0 or above DigitsTotal.
    bool SetDigitsAfterComma(int32_t value);
    int32_t ShowLeadingZeros() const { return showLeadingZeros_; }
    void SetShowLeadingZeros(int32_t value);
    const std::u16string& Text() const { return text_; }
    void SetText(std::u16string text);

    // Clears all 32 entries, then copies min(count, 32) entries of `data`
    // (none for a count of 0 or below). False, changing nothing, for a null
    // `data` with a positive count.
    bool SetShowMask(const int32_t* data, int32_t count);
    // Copies min(size, 32) entries into `buffer` (none for a size of 0 or
    // below). False, copying nothing, for a null buffer with a positive size.
    bool GetShowMask(int32_t* buffer, int32_t size) const;
    const ShowMask& Mask() const { return mask_; }

  private:
    void Format();

    int32_t digitsTotal_ = 8;
    int32_t digitsAfterComma_ = 2;
    int32_t showLeadingZeros_ = 0;
    std::u16string text_ = u"0";
    ShowMask mask_{};
};

}  // namespace glowplate
