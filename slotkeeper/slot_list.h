// SlotList: an ordered list of values, each with a declared variant type,
// and its binary file form. This is the whole behaviour of the SlotKeeper
// automation class; the class only adds the dispatch interface.
//
// The list keeps two parallel arrays, the type codes and the values, that
// always hold at least one element: on an empty list, index 0 is a spare
// element that Value and VType still read and write (type 0 and an empty
// value after creation, Clear, or removing the last entry). Indexes are
// doubles rounded to the nearest whole number, halves to even.
//
// File form: records with no header, count or padding, little-endian. With
// AutoDetectVars each record starts with the type code as a 16-bit signed
// number; then come the value bytes the type calls for:
//
//   2: 2-byte integer   3: 4-byte integer   4: single   5: double
//   6: currency, the 8-byte integer amount x 10,000
//   7: date, the double of days since 30 December 1899
//   8: text, a 16-bit length n and n Windows-1252 bytes
//   11: Boolean, 2 bytes, -1 for True   17: one unsigned byte
//   any other type: no bytes
//
// File positions are 1-based and 32-bit, as the run time counts them.
//
// Failures are automation errors with the run time's numbers; no failure
// leaves the list half changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/variant.h"

namespace slotkeeper {

class SlotList {
  public:
    // The most entries a list holds; growing beyond is "Out of memory" (7),
    // so that neither a caller nor a file can make the list take gigabytes.
    static constexpr int64_t kMaxCount = int64_t{1} << 24;

    SlotList();

    // Whether the file holds each entry's type code in front of its value.
    // True for a new list.
    bool AutoDetectVars() const { return autoDetectVars_; }
    void SetAutoDetectVars(bool on) { autoDetectVars_ = on; }

    double Count() const { return static_cast<double>(count_); }

    // The value and the declared type of entry Index. An Index outside the
    // arrays fails with "Subscript out of range" (9).
    host::Result<host::Variant> Value(double index) const;
    host::Status SetValue(double index, const host::Variant& value);
    host::Result<int32_t> VType(double index) const;
    host::Status SetVType(double index, int32_t varType);

    // Inserts an entry of type varType holding the 32-bit integer 1 at Index
    // (-1: after the last), moving later entries up; returns its index. An
    // Index outside 0..Count fails with 9 and changes nothing.
    host::Result<double> Add(int32_t varType, double index);
    // Removes entry Index, moving later entries down; an Index at or beyond
    // the last entry removes the last. Fails with 9 on an empty list or a
    // negative Index, changing nothing.
    host::Status Remove(double index);
    void Clear();

    // Writes the list to a file, replacing it or appending to it, and
    // returns the position after the last byte written. Only a failure to
    // open the file is an error (and a file too long for 32-bit positions:
    // 6). An entry whose value does not convert to its type, a text longer
    // than 32,767 characters or a type code outside 16 bits ends the writing
    // quietly before that entry: the records before it stay in the file,
    // which always ends after a whole record. A write the system refuses
    // ends it the same way.
    host::Result<int32_t> PutVars(const std::u16string& fileName, bool append);

    // Reads a list from a file from StartPos and returns the position after
    // the last byte read. With AutoDetectVars the list is replaced: VarCount
    // -1 reads records to the end of the file, 0 reads none, n reads n.
    // Without it VarCount is ignored and each existing entry reads a value of
    // its declared type. A value whose bytes run past the end of the file is
    // empty, with no error, and the position stays at the end; an entry of a
    // type with no value bytes keeps (or, with AutoDetectVars, gets) an empty
    // value. Errors, with the list unchanged: the open failures of
    // BinaryFile, 63 for a StartPos below 1, 5 for a VarCount below -1, 7
    // for one above kMaxCount, 6 for a file too long for 32-bit positions,
    // 321 "Invalid file format" for a text with a negative length.
    host::Result<int32_t> GetVars(const std::u16string& fileName, double varCount,
                                  int32_t startPos);

  private:
    host::Result<size_t> ArrayIndex(double index) const;
    void ResetToSpare();

    std::vector<int32_t> types_;
    std::vector<host::Variant> values_;
    int64_t count_ = 0;
    bool autoDetectVars_ = true;
};

}  // namespace slotkeeper
