// The digit model: the character table and the layout of a text into cells.
#include "glowplate/digits.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "platform/text.h"

namespace glowplate {

namespace {

constexpr uint8_t kZero = 0x77;
constexpr uint8_t kMinus = 0x08;
// No digit's code has bit 0x80, so a marker in the cell sequence cannot be taken for a digit.
constexpr uint8_t kPointMarker = 0x80;

}  // namespace

uint8_t CharToSegments(char c) {
    switch (c) {
        case '0': return 0x77;
        case '1': return 0x24;
        // For example 0x5D is 0x01 + 0x04 + 0x08 + 0x10 + 0x40: top, upper right, middle, lower
        // left and bottom.
        case '2': return 0x5D;
        case '3': return 0x6D;
        case '4': return 0x2E;
        case '5': return 0x6B;
        case '6': return 0x7B;
        case '7': return 0x25;
        case '8': return 0x7F;
        case '9': return 0x6F;
        case '-': return kMinus;
        case '.': return kPointMarker;
        default: return 0;
    }
}

// Example: "-12.5" with 8 digits, 2 after the point and no leading zeros. The sign is taken off
// and the point found at 2. The sequence is four blanks, 1, 2, the marker, 5 and a filled-in 0.
// Folding gives cells 4 to 7 as "1", "2.", "5", "0", and the sign lands in cell 3.
void FormatText(std::u16string_view text, int32_t digitsTotal, int32_t digitsAfterComma,
                int32_t showLeadingZeros, ShowMask& mask) {
    assert(digitsTotal >= 0 && digitsTotal <= kCellCount && "DigitsTotal is checked by its setter");
    assert(digitsAfterComma >= 0 && "DigitsAfterComma is checked by its setter");
    std::string s = platform::Utf16ToAnsi(text);
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.erase(0, 1);
    size_t point = s.find('.');
    if (point == std::string::npos) {
        point = s.size();
        s.push_back('.');
    }

    // The cell sequence: the integer entries, then the point marker and the
    // fraction entries. Positions are signed: left of the text is negative.
    const int64_t integerCells = int64_t{digitsTotal} - digitsAfterComma;
    const int64_t length = static_cast<int64_t>(s.size());
    const int64_t p = static_cast<int64_t>(point);
    std::vector<uint8_t> sequence;
    // integerCells is negative when digitsAfterComma exceeds digitsTotal, so it is raised to 0
    // before the cast; the loop below then adds nothing.
    sequence.reserve(static_cast<size_t>(std::max<int64_t>(integerCells, 0)) +
                     static_cast<size_t>(digitsAfterComma) + 1);
    for (int64_t k = 0; k < integerCells; ++k) {
        // With "12345" and 3 integer cells, p is 5 and at runs 2, 3, 4: "345" is shown. With "7"
        // it runs -2, -1, 0.
        int64_t at = p - integerCells + k;
        if (at < 0) {
            sequence.push_back(showLeadingZeros != 0 ? kZero : 0);
        } else {
            sequence.push_back(CharToSegments(s[static_cast<size_t>(at)]));
        }
    }
    if (digitsAfterComma > 0) {
        sequence.push_back(kPointMarker);
        for (int64_t k = 1; k <= digitsAfterComma; ++k) {
            int64_t at = p + k;
            sequence.push_back(at < length ? CharToSegments(s[static_cast<size_t>(at)]) : kZero);
        }
    }

    // Fold: an entry followed by a point marker takes the point, and the
    // marker is used up; a blank entry under a point shows "0.".
    size_t next = 0;
    for (int32_t cell = 0; cell < digitsTotal; ++cell) {
        // A second point in the text uses up an entry without filling a cell: "1.2.3" with 8
        // digits, 3 after the point, fills cells 0 to 6 and leaves cell 7 to be blanked here.
        if (next >= sequence.size()) {
            mask[cell] = 0;
            continue;
        }
        uint8_t entry = sequence[next++];
        if (next < sequence.size() && sequence[next] == kPointMarker) {
            mask[cell] = (entry == 0 ? kZero : entry) | kPointMarker;
            ++next;
        } else {
            mask[cell] = entry;
        }
    }

    // The sign goes before the first shown character. With no cells there is
    // no place for it.
    if (!negative || digitsTotal == 0) return;
    // The test for one digit comes first because mask[1] then lies beyond the laid-out cells and
    // may hold an old value.
    if (digitsTotal == 1 || mask[1] != 0) {
        mask[0] = kMinus;
        return;
    }
    for (int32_t cell = 2; cell < digitsTotal; ++cell) {
        if (mask[cell] != 0) {
            mask[cell - 1] = kMinus;
            return;
        }
    }
    // Every cell from 1 on is blank, as for the text "-" without decimals.
    mask[digitsTotal - 1] = kMinus;
}

DigitModel::DigitModel() {
    Format();
}

bool DigitModel::SetDigitsTotal(int32_t value) {
    // DigitsAfterComma is not lowered along with the total, so it may exceed it afterwards;
    // FormatText accepts that.
    if (value < 0 || value > kMaxDigits) return false;
    digitsTotal_ = value;
    Format();
    return true;
}

bool DigitModel::SetDigitsAfterComma(int32_t value) {
    if (value < 0 || value > digitsTotal_) return false;
    digitsAfterComma_ = value;
    Format();
    return true;
}

void DigitModel::SetShowLeadingZeros(int32_t value) {
    showLeadingZeros_ = value;
    Format();
}

void DigitModel::SetText(std::u16string text) {
    text_ = std::move(text);
    Format();
}

bool DigitModel::SetShowMask(const int32_t* data, int32_t count) {
    if (!data && count > 0) return false;
    // The mask set here lasts until the next accepted property change, when Format writes the text
    // over the cells below DigitsTotal.
    mask_.fill(0);
    if (count > 0) std::copy_n(data, std::min(count, kCellCount), mask_.begin());
    return true;
}

bool DigitModel::GetShowMask(int32_t* buffer, int32_t size) const {
    if (!buffer && size > 0) return false;
    if (size > 0) std::copy_n(mask_.begin(), std::min(size, kCellCount), buffer);
    return true;
}

void DigitModel::Format() {
    FormatText(text_, digitsTotal_, digitsAfterComma_, showLeadingZeros_, mask_);
}

}  // namespace glowplate
