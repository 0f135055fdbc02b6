/*
 * Keeps a list as two parallel vectors, one of types and one of values, and converts it to and
 * from a flat binary file of consecutive records. PutVars sends entries through AppendRecord into
 * a chunk that is flushed to the file; GetVars reads through ReadValue into separate vectors and
 * installs them only once everything has been read. autoDetectVars_ picks the file form: with it
 * each record starts with a 16-bit type, without it the file holds bare values and the list's own
 * types say how to read them. The type switches in AppendValue and ReadValue must therefore agree
 * on every width. The vectors are never empty, even when count_ is 0.
 */
#include "slotkeeper/slot_list.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/text.h"
#include "slotkeeper/binary_file.h"

namespace slotkeeper {

namespace {

using host::Result;
using host::RuntimeError;
using host::Variant;

// AppendRaw and ReadRaw copy values just as they lie in memory, so the machine's byte order is the
// file's.
static_assert(std::endian::native == std::endian::little, "the file form is little-endian");

// Positions are 32-bit: a file ends at most one byte before the largest.
constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
// A file of this length has its end position at exactly kMaxPosition, the largest result an
// int32_t can return.
constexpr int64_t kMaxFileLength = kMaxPosition - 1;
// The largest length the signed 16-bit prefix can hold; a longer one would read back as negative.
constexpr int32_t kMaxTextLength = 32767;
// Records are written in chunks of about this size.
constexpr size_t kWriteChunk = 64 * 1024;

// The width of T is the width in the file, so callers cast to the exact type the record needs.
template <class T>
void AppendRaw(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// Appends the value bytes of `value` converted to `varType`. False, with
// nothing appended, when the value does not convert or does not fit.
bool AppendValue(std::string& out, int32_t varType, const Variant& value) {
    // Converts with the run time's rules and appends what `read` takes out.
    auto append = [&](host::VarType to, auto read) {
        // Converts into a temporary, so writing never changes the entry itself.
        Result<Variant> v = host::ChangeType(value, to);
        if (!v) return false;
        AppendRaw(out, read(*v));
        return true;
    };
    switch (varType) {
        case host::VT_I2: return append(host::VT_I2, [](const Variant& v) { return v.I2(); });
        case host::VT_I4: return append(host::VT_I4, [](const Variant& v) { return v.I4(); });
        case host::VT_R4: return append(host::VT_R4, [](const Variant& v) { return v.R4(); });
        case host::VT_R8: return append(host::VT_R8, [](const Variant& v) { return v.R8(); });
        case host::VT_CY:
            return append(host::VT_CY, [](const Variant& v) { return v.Cy().scaled; });
        case host::VT_DATE:
            return append(host::VT_DATE, [](const Variant& v) { return v.DateValue().days; });
        case host::VT_UI1: return append(host::VT_UI1, [](const Variant& v) { return v.UI1(); });
        case host::VT_BOOL:
            // Writes one of two fixed patterns for any non-zero value. ReadValue takes any
            // non-zero number as true, so a value read and written again settles on the same
            // bytes.
            return append(host::VT_BOOL, [](const Variant& v) {
                return v.Bool() != 0 ? host::VARIANT_TRUE : host::VARIANT_FALSE;
            });
        case host::VT_BSTR: {
            Result<std::u16string> v = host::ToStr(value);
            // Checked before the length prefix goes out, which keeps the promise to append nothing
            // on failure. The text "abc" takes 5 bytes: 2 for the length 3, then the three
            // characters.
            if (!v || v->size() > static_cast<size_t>(kMaxTextLength)) return false;
            AppendRaw(out, static_cast<int16_t>(v->size()));
            out += platform::Utf16ToAnsi(*v);
            return true;
        }
        default: return true;  // a type without value bytes
    }
}

// Appends one whole record, or nothing when the entry cannot be written.
bool AppendRecord(std::string& out, int32_t varType, const Variant& value, bool withType) {
    const size_t start = out.size();
    if (withType) {
        // A plain cast would wrap: 40000 would be stored as -25536 and read back as another type.
        if (varType < std::numeric_limits<int16_t>::min() ||
            varType > std::numeric_limits<int16_t>::max())
            return false;
        AppendRaw(out, static_cast<int16_t>(varType));
    }
    if (!AppendValue(out, varType, value)) {
        // The type may already be in the chunk; cutting back to start keeps half a record out of
        // the file.
        out.resize(start);
        return false;
    }
    return true;
}

// Inherits ReadExact's all-or-nothing rule: a failed read moves the position to the end, so the
// non-empty reads that follow fail as well.
template <class T>
std::optional<T> ReadRaw(BinaryFile& file) {
    uint8_t bytes[sizeof(T)];
    if (!file.ReadExact(bytes)) return std::nullopt;
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// A value read as `Make(raw)`, or an empty value past the end of the file.
template <class T, class F>
Variant ReadAs(BinaryFile& file, F make) {
    std::optional<T> raw = ReadRaw<T>(file);
    return raw ? Variant(make(*raw)) : Variant();
}

// Reads the value bytes of `varType`. No value (std::nullopt) for a type
// without value bytes; an empty value for bytes past the end of the file.
Result<std::optional<Variant>> ReadValue(BinaryFile& file, int32_t varType) {
    auto same = [](auto v) { return v; };
    switch (varType) {
        case host::VT_I2: return {ReadAs<int16_t>(file, same)};
        case host::VT_I4: return {ReadAs<int32_t>(file, same)};
        case host::VT_R4: return {ReadAs<float>(file, same)};
        case host::VT_R8: return {ReadAs<double>(file, same)};
        case host::VT_CY:
            return {ReadAs<int64_t>(file, [](int64_t v) { return host::Currency{v}; })};
        case host::VT_DATE: return {ReadAs<double>(file, [](double v) { return host::Date{v}; })};
        case host::VT_BOOL: return {ReadAs<int16_t>(file, [](int16_t v) { return v != 0; })};
        case host::VT_UI1: return {ReadAs<uint8_t>(file, same)};
        case host::VT_BSTR: {
            std::optional<int16_t> length = ReadRaw<int16_t>(file);
            if (!length) return {Variant()};
            // No writer makes a negative length: the file is damaged here.
            if (*length < 0) return RuntimeError(host::kErrInvalidFileFormat);
            // The 16-bit length limits this to 32,767 bytes, however damaged the file is.
            std::string bytes(static_cast<size_t>(*length), '\0');
            // A text cut short gives an empty value, like a cut number, and the partial bytes are
            // dropped.
            if (!file.ReadExact(std::span(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size())))
                return {Variant()};
            return {Variant(platform::AnsiToUtf16(bytes))};
        }
        // Kept apart from an empty value because GetVars without type detection leaves the old
        // value alone here, but overwrites it with an empty one when the file ran out.
        default: return {std::nullopt};
    }
}

}  // namespace

SlotList::SlotList() {
    ResetToSpare();
}

// Leaves one element of type 0 in both vectors while count_ is 0. Index 0 of an empty list can
// thus be read and set, while index 1 is out of range.
void SlotList::ResetToSpare() {
    count_ = 0;
    types_.assign(1, 0);
    values_.assign(1, Variant());
}

// Rounds halves to the even neighbour, so 0.5 means 0 and 1.5 means 2. The bound is the vector
// size, not count_, which is what admits the spare element. The range is tested on the double
// because casting an out-of-range one to size_t is undefined.
Result<size_t> SlotList::ArrayIndex(double index) const {
    const double rounded = host::RoundHalfEven(index);
    // Written so that NaN fails too.
    if (!(rounded >= 0 && rounded < static_cast<double>(types_.size())))
        return RuntimeError(host::kErrSubscriptOutOfRange);
    return static_cast<size_t>(rounded);
}

Result<Variant> SlotList::Value(double index) const {
    Result<size_t> i = ArrayIndex(index);
    if (!i) return i.error();
    return values_[*i];
}

host::Status SlotList::SetValue(double index, const Variant& value) {
    Result<size_t> i = ArrayIndex(index);
    if (!i) return i.error();
    values_[*i] = value.Deref();
    return {};
}

Result<int32_t> SlotList::VType(double index) const {
    Result<size_t> i = ArrayIndex(index);
    if (!i) return i.error();
    return types_[*i];
}

host::Status SlotList::SetVType(double index, int32_t varType) {
    Result<size_t> i = ArrayIndex(index);
    if (!i) return i.error();
    // Takes any number and leaves the value unconverted; whether the two fit together shows only
    // when PutVars writes the entry.
    types_[*i] = varType;
    return {};
}

// Inserts before `index`, or at the end for -1, and returns the place used. With three entries, -1
// gives 3, 2.5 rounds to 2, and 4 is refused. The negated test also refuses NaN, and both checks
// come before any change to the list.
Result<double> SlotList::Add(int32_t varType, double index) {
    const double rounded = host::RoundHalfEven(index);
    const double position = rounded == -1 ? static_cast<double>(count_) : rounded;
    if (!(position >= 0 && position <= static_cast<double>(count_)))
        return RuntimeError(host::kErrSubscriptOutOfRange);
    if (count_ >= kMaxCount) return RuntimeError(host::kErrOutOfMemory);
    const auto at = static_cast<size_t>(position);
    if (count_ == 0) {
        // The first entry takes the spare element's place.
        types_[0] = varType;
        // Replaces whatever SetValue may have left in the spare; a new entry starts as the 32-bit
        // number 1 whatever its type.
        values_[0] = Variant(int32_t{1});
    } else {
        types_.insert(types_.begin() + at, varType);
        values_.insert(values_.begin() + at, Variant(int32_t{1}));
    }
    ++count_;
    return position;
}

// An index past the end removes the last entry: with three entries, 7 removes number 2. Negative
// numbers, -1 included, NaN and an empty list are errors.
host::Status SlotList::Remove(double index) {
    const double rounded = host::RoundHalfEven(index);
    if (count_ == 0 || !(rounded >= 0)) return RuntimeError(host::kErrSubscriptOutOfRange);
    const auto at = static_cast<size_t>(std::min(rounded, static_cast<double>(count_ - 1)));
    // Erasing the only entry would leave the vectors empty and index 0 invalid.
    if (count_ == 1) {
        ResetToSpare();
        return {};
    }
    types_.erase(types_.begin() + at);
    values_.erase(values_.begin() + at);
    --count_;
    return {};
}

void SlotList::Clear() {
    ResetToSpare();
}

// Fails only when the file cannot be opened or is already too long. An entry that cannot be
// written, or a system that refuses bytes, ends the writing early and still returns the position
// reached, so a caller sees a short write only from that number. Three 16-bit integers written
// with types into an emptied file take 4 bytes each and return 13.
Result<int32_t> SlotList::PutVars(const std::u16string& fileName, bool append) {
    Result<BinaryFile> opened =
        BinaryFile::Open(fileName, append ? BinaryFile::Mode::Append : BinaryFile::Mode::Replace);
    if (!opened) return opened.error();
    BinaryFile& file = *opened;
    if (file.Length() > kMaxFileLength) return RuntimeError(host::kErrOverflow);

    // Records collect in a chunk that always ends after a whole record. A
    // chunk the system refuses in part is cut off again, so the file never
    // ends inside a record.
    std::string chunk;
    int64_t chunkStart = file.Position();
    auto flush = [&] {
        auto bytes = std::span(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
        const bool whole = file.Write(bytes) == bytes.size();
        if (!whole) {
            // chunkStart counts from 1, so the length before the chunk is one less. If 40 bytes of
            // a chunk starting at 11 landed, the file is cut to 10 bytes. Truncate does not move
            // the position, hence the Seek, which also makes the final result exclude the lost
            // chunk.
            file.Truncate(chunkStart - 1);
            file.Seek(chunkStart);
        }
        chunk.clear();
        chunkStart = file.Position();
        return whole;
    };
    bool writing = true;
    for (int64_t i = 0; writing && i < count_; ++i) {
        const size_t before = chunk.size();
        // Leaves the earlier records in the chunk; the flush after the loop writes them.
        if (!AppendRecord(chunk, types_[i], values_[i], autoDetectVars_)) break;
        // The sum is the position after the chunk. If it no longer fits 32 bits, only the newest
        // record is taken back.
        if (chunkStart + static_cast<int64_t>(chunk.size()) > kMaxPosition) {
            chunk.resize(before);
            break;
        }
        if (chunk.size() >= kWriteChunk) writing = flush();
    }
    // After a failed flush there is nothing left to write. An empty chunk passes through
    // harmlessly, since zero bytes written equals zero asked.
    if (writing) flush();
    return static_cast<int32_t>(file.Position());
}

// Arguments are checked before the file is opened, and startPos must be at least 1 because Seek
// requires it. Without type detection varCount is not used: the number of values read is count_.
Result<int32_t> SlotList::GetVars(const std::u16string& fileName, double varCount,
                                  int32_t startPos) {
    if (startPos < 1) return RuntimeError(host::kErrBadRecordNumber);
    const double wanted = host::RoundHalfEven(varCount);
    if (autoDetectVars_) {
        if (!(wanted >= -1)) return RuntimeError(host::kErrInvalidCall);
        if (wanted > static_cast<double>(kMaxCount)) return RuntimeError(host::kErrOutOfMemory);
    }
    Result<BinaryFile> opened = BinaryFile::Open(fileName, BinaryFile::Mode::Read);
    if (!opened) return opened.error();
    BinaryFile& file = *opened;
    if (file.Length() > kMaxFileLength) return RuntimeError(host::kErrOverflow);
    file.Seek(startPos);

    // The list read is built aside and replaces this one only on success.
    std::vector<int32_t> types;
    std::vector<Variant> values;
    if (autoDetectVars_) {
        auto readRecord = [&]() -> host::Status {
            // A type cut off by the end of the file counts as 0, and the position is then at the
            // end. One stray byte after the last record therefore still makes an entry, of type 0
            // with an empty value.
            const int32_t varType = ReadRaw<int16_t>(file).value_or(0);
            Result<std::optional<Variant>> value = ReadValue(file, varType);
            if (!value) return value.error();
            types.push_back(varType);
            values.push_back(value->value_or(Variant()));
            return {};
        };
        // Ends for any content, since each record either takes at least the 2 bytes of its type or
        // moves the position to the end.
        if (wanted == -1) {
            while (file.Position() <= file.Length()) {
                if (static_cast<int64_t>(types.size()) >= kMaxCount)
                    return RuntimeError(host::kErrOutOfMemory);
                if (host::Status s = readRecord(); !s) return s.error();
            }
        } else {
            // Makes exactly the number asked for, even past the end: 5 wanted from a file of two
            // whole records adds three entries of type 0 with empty values.
            for (double i = 0; i < wanted; ++i) {
                if (host::Status s = readRecord(); !s) return s.error();
            }
        }
    } else {
        // Starts from a copy so that entries without value bytes keep their values and an error
        // halfway leaves the list as it was. The copy also carries the spare of an empty list.
        values = values_;
        for (int64_t i = 0; i < count_; ++i) {
            Result<std::optional<Variant>> value = ReadValue(file, types_[i]);
            if (!value) return value.error();
            // Tests the inner optional, not the value: an empty value read past the end does
            // replace the old one.
            if (*value) values[i] = std::move(**value);
        }
    }
    // The position after the last byte read: a start beyond the end reads
    // nothing and stays where it was.
    const int32_t result = static_cast<int32_t>(file.Position());

    if (autoDetectVars_) {
        // An empty file or a count of 0 must bring back the spare; moving in empty vectors would
        // lose it.
        if (types.empty()) {
            ResetToSpare();
        } else {
            count_ = static_cast<int64_t>(types.size());
            types_ = std::move(types);
            values_ = std::move(values);
        }
    } else {
        // Types and count stay as they were, and the copied values have the same size, so the two
        // vectors still match.
        values_ = std::move(values);
    }
    return result;
}

}  // namespace slotkeeper
