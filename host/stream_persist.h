// Binary stream persistence of a control's properties: the layout a host
// saves a control in when it keeps the control in a stream rather than a
// property bag.
//
// Layout, little-endian:
//   offset 0   4 bytes  layout version, 0x200
//   offset 4   8 bytes  the control's extent, width and height in HIMETRIC
//                       (32 bits each; present when the version is 0x200 or
//                       lower)
//   offset 12           one entry per persisted property, in list order
//
// An entry is a value as the property's getter returns it: a 2-byte variant
// type code, then the payload:
//   VT_UI1, VT_I1                      1 byte
//   VT_I2, VT_UI2, VT_BOOL             2 bytes
//   VT_I4, VT_UI4, VT_R4               4 bytes
//   VT_R8, VT_CY, VT_DATE              8 bytes
//   VT_BSTR     a 4-byte byte count that includes a 2-byte terminator, then
//               that many bytes of UTF-16 text ending in the terminator; a
//               count of 0 (no bytes) is an absent, empty string
//   VT_DISPATCH, VT_UNKNOWN  the 16-byte class identifier of the object, then
//               the object's own stream data (IPersistStreamInit); a null
//               object is the all-zero identifier alone
// A value of any other type is written as its text (VT_BSTR). VT_I1, VT_UI2
// and VT_UI4 read back as the next wider signed type.
//
// Reading never trusts a count: text is read in pieces as the stream gives
// it, so a damaged count costs no more memory than the stream holds.
#pragma once

#include <cstdint>

#include "host/control_state.h"
#include "host/persist.h"

namespace host {

inline constexpr int32_t kStreamLayoutVersion = 0x200;

struct Extent {
    int32_t width = 0;   // HIMETRIC
    int32_t height = 0;  // HIMETRIC
    friend bool operator==(const Extent&, const Extent&) = default;
};

// One entry. Writing fails (error 13) for an object that cannot save itself
// to a stream or that holds objects nested deeper than kMaxObjectDepth, or
// when the stream refuses the bytes (57); reading fails (62 "Input past end
// of file") at the end of the stream, (13) for an unknown type code, a
// malformed text count, an object whose class cannot be created and loaded,
// or objects nested deeper than kMaxObjectDepth (with the text "objects are
// nested too deeply"), and (6 "Overflow") for a date outside 1 January 100
// to 31 December 9999.
Status WriteStreamValue(IStream* stream, const Variant& value);
Result<Variant> ReadStreamValue(IStream* stream);

// Writes the version, the extent and every property of the list in order,
// read through the control's dispatch interface.
Status SaveToStream(const PropertyPersistence& list, IDispatch* self, IStream* stream,
                    const Extent& extent);
// Reads the version and, for a version of 0x200 or lower, the extent (only
// a failure to read these is an error; `extent` is left as it was for a
// later version); then reads the entries in list order and applies each
// through its setter, stopping quietly at the first entry that cannot be
// read or applied and keeping what was applied before it.
Status LoadFromStream(const PropertyPersistence& list, IDispatch* self, IStream* stream,
                      Extent* extent);

}  // namespace host
