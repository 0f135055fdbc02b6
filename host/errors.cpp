/*
 * Builds AutomationError values from either a run-time error number or a failed HRESULT.
 * RuntimeError packs a number into a status code; ErrorNumberOf undoes that and falls back to a
 * mapping table for standard COM codes. ErrorFromHresult keeps the status it was given and adds
 * the number and text derived from it. Both tables are constant and searched from the top, so the
 * functions share no changing state and need no order of calls.
 */
#include "host/errors.h"

#include <utility>

namespace host {

namespace {

struct Text {
    int32_t number;
    const char16_t* text;
};

constexpr Text kTexts[] = {
    {3, u"Return without GoSub"},
    {5, u"Invalid procedure call or argument"},
    {6, u"Overflow"},
    {7, u"Out of memory"},
    {9, u"Subscript out of range"},
    {10, u"This array is fixed or temporarily locked"},
    {11, u"Division by zero"},
    {13, u"Type mismatch"},
    {14, u"Out of string space"},
    {28, u"Out of stack space"},
    {35, u"Sub or Function not defined"},
    {48, u"Error in loading DLL"},
    {51, u"Internal error"},
    {52, u"Bad file name or number"},
    {53, u"File not found"},
    {54, u"Bad file mode"},
    {55, u"File already open"},
    {57, u"Device I/O error"},
    {58, u"File already exists"},
    {59, u"Bad record length"},
    {61, u"Disk full"},
    {62, u"Input past end of file"},
    {63, u"Bad record number"},
    {67, u"Too many files"},
    {68, u"Device unavailable"},
    {70, u"Permission denied"},
    {71, u"Disk not ready"},
    {75, u"Path/File access error"},
    {76, u"Path not found"},
    {91, u"Object variable or With block variable not set"},
    {92, u"For loop not initialized"},
    {94, u"Invalid use of Null"},
    {321, u"Invalid file format"},
    {340, u"Control array element doesn't exist"},
    {343, u"Object not an array"},
    {360, u"Object already loaded"},
    {380, u"Invalid property value"},
    {381, u"Invalid property array index"},
    {383, u"'Text' property is read-only"},
    {423, u"Property or method not found"},
    {424, u"Object required"},
    {429, u"ActiveX component can't create object"},
    {430, u"Class does not support Automation or does not support expected interface"},
    {438, u"Object doesn't support this property or method"},
    {440, u"Automation error"},
    {445, u"Object doesn't support this action"},
    {446, u"Object doesn't support named arguments"},
    {448, u"Named argument not found"},
    {449, u"Argument not optional"},
    {450, u"Wrong number of arguments or invalid property assignment"},
    {457, u"This key is already associated with an element of this collection"},
    {481, u"Invalid picture"},
    {35600, u"Index out of bounds"},
    {35601, u"Element not found"},
    {35602, u"Key is not unique in collection"},
};

struct Mapping {
    HRESULT hr;
    int32_t number;
};

// Four codes share 429, so a number can't be turned back into its code; ErrorFromHresult therefore
// keeps the original status beside the number.
constexpr Mapping kMappings[] = {
    {E_INVALIDARG, 5},
    {DISP_E_OVERFLOW, 6},
    {E_OUTOFMEMORY, 7},
    {DISP_E_BADINDEX, 9},
    {DISP_E_TYPEMISMATCH, 13},
    {REGDB_E_CLASSNOTREG, 429},
    {CO_E_CLASSSTRING, 429},
    {CO_E_DLLNOTFOUND, 429},
    {CLASS_E_CLASSNOTAVAILABLE, 429},
    {E_NOINTERFACE, 430},
    {DISP_E_MEMBERNOTFOUND, 438},
    {DISP_E_UNKNOWNNAME, 438},
    {E_NOTIMPL, 445},
    {DISP_E_NONAMEDARGS, 446},
    {DISP_E_PARAMNOTFOUND, 448},
    {DISP_E_PARAMNOTOPTIONAL, 449},
    {DISP_E_BADPARAMCOUNT, 450},
};

constexpr uint32_t kRuntimeFacility = 0x800A0000u;

}  // namespace

std::u16string StandardDescription(int32_t number) {
    for (const Text& t : kTexts) {
        if (t.number == number) return t.text;
    }
    return u"Application-defined or object-defined error";
}

AutomationError RuntimeError(int32_t number) {
    return RuntimeError(number, StandardDescription(number));
}

AutomationError RuntimeError(int32_t number, std::u16string description) {
    // The mask keeps the number out of the facility bits: 13 gives 0x800A000D, and 35600 (0x8B10)
    // still fits, as 0x800A8B10. Only the status is cut to 16 bits; the number field keeps the
    // full value.
    return AutomationError{MakeHresult(kRuntimeFacility | static_cast<uint32_t>(number & 0xFFFF)),
                           number,
                           std::move(description),
                           {}};
}

int32_t ErrorNumberOf(HRESULT hr) {
    // A status made by RuntimeError carries its number in the low half, so 0x800A000D yields 13
    // without a table entry.
    if ((static_cast<uint32_t>(hr) & 0xFFFF0000u) == kRuntimeFacility) return hr & 0xFFFF;
    for (const Mapping& m : kMappings) {
        if (m.hr == hr) return m.number;
    }
    return hr;
}

AutomationError ErrorFromHresult(HRESULT hr) {
    int32_t number = ErrorNumberOf(hr);
    // The two are equal only when nothing matched, since a failed status is negative and the
    // mapped numbers are positive. An unmatched code gets the text of 440, while E_NOTIMPL, for
    // instance, gets that of 445.
    std::u16string text =
        number == hr ? StandardDescription(kErrAutomation) : StandardDescription(number);
    return AutomationError{hr, number, std::move(text), {}};
}

}  // namespace host
