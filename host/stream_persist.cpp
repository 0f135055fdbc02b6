// Binary stream persistence of a control's properties.
#include "host/stream_persist.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "host/classes.h"

namespace host {

namespace {

// A write that succeeds but takes fewer bytes than given counts as a failure too, since a gap
// would shift everything read after it.
Status WriteBytes(IStream* stream, const void* data, uint32_t size) {
    uint32_t written = 0;
    if (Failed(stream->Write(data, size, &written)) || written != size)
        return RuntimeError(kErrDeviceIo);
    return {};
}

// Copies the value's own bytes, so T must be trivially copyable and its size is the size in the
// stream. Callers pass or cast to the exact width the layout asks for.
template <class T>
Status WriteLe(IStream* stream, T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));  // the platform is little-endian
    return WriteBytes(stream, bytes, sizeof(T));
}

// Succeeds when all size bytes arrive. A stream that fails and one that ends early give the same
// error, and data may by then hold part of the bytes.
Status ReadBytes(IStream* stream, void* data, uint32_t size) {
    uint32_t read = 0;
    if (Failed(stream->Read(data, size, &read)) || read != size)
        return RuntimeError(kErrInputPastEnd);
    return {};
}

template <class T>
Result<T> ReadLe(IStream* stream) {
    T value;
    if (Status s = ReadBytes(stream, &value, sizeof(T)); !s) return s.error();
    return value;
}

// The fields go out one by one, 4 + 2 + 2 + 8 = 16 bytes, and ReadGuid has to take them in the
// same order.
Status WriteGuid(IStream* stream, const GUID& g) {
    if (Status s = WriteLe(stream, g.data1); !s) return s;
    if (Status s = WriteLe(stream, g.data2); !s) return s;
    if (Status s = WriteLe(stream, g.data3); !s) return s;
    return WriteBytes(stream, g.data4, sizeof g.data4);
}

Result<GUID> ReadGuid(IStream* stream) {
    GUID g;
    Result<uint32_t> d1 = ReadLe<uint32_t>(stream);
    if (!d1) return d1.error();
    Result<uint16_t> d2 = ReadLe<uint16_t>(stream);
    if (!d2) return d2.error();
    Result<uint16_t> d3 = ReadLe<uint16_t>(stream);
    if (!d3) return d3.error();
    g.data1 = *d1;
    g.data2 = *d2;
    g.data3 = *d3;
    if (Status s = ReadBytes(stream, g.data4, sizeof g.data4); !s) return s.error();
    return g;
}

Status WriteText(IStream* stream, const std::u16string& text) {
    // The sum is done in 64 bits so that it cannot wrap before the check below. "abc" gives (3 +
    // 1) * 2 = 8 bytes; the longest text that still fits has 2^31 - 2 characters.
    uint64_t bytes = (uint64_t{text.size()} + 1) * 2;
    if (bytes > UINT32_MAX) return RuntimeError(kErrOverflow);
    if (Status s = WriteLe(stream, static_cast<uint32_t>(bytes)); !s) return s;
    if (Status s = WriteBytes(stream, text.c_str(), static_cast<uint32_t>(bytes)); !s) return s;
    return {};
}

// Undoes WriteText: checks the byte count, collects the characters and drops the terminator. A
// count of 6 means three characters, of which two are returned.
Result<std::u16string> ReadText(IStream* stream) {
    Result<uint32_t> count = ReadLe<uint32_t>(stream);
    if (!count) return count.error();
    if (*count == 0) return std::u16string();
    if (*count % 2 != 0) return RuntimeError(kErrTypeMismatch);
    std::u16string text;
    // The text grows by at most 65536 characters, 128 KiB, before the stream has to deliver them.
    // A huge count on a short stream therefore fails after one piece too many, not after one giant
    // allocation.
    constexpr uint32_t kPiece = 1u << 16;  // characters
    for (uint32_t left = *count / 2; left > 0;) {
        uint32_t n = std::min(left, kPiece);
        size_t at = text.size();
        text.resize(at + n);
        if (Status s = ReadBytes(stream, text.data() + at, n * 2); !s) return s.error();
        left -= n;
    }
    // The count is at least 2 here, so the text has a last character to look at. Zero characters
    // before the last one are kept as text.
    if (text.back() != u'\0') return RuntimeError(kErrTypeMismatch);
    text.pop_back();
    return text;
}

// Everything that can be checked beforehand is checked before the identifier is written, though
// the caller has by then written the type code. A null object needs no interface and no nesting
// level.
Status WriteObject(IStream* stream, IUnknown* object) {
    if (!object) return WriteGuid(stream, GUID{});
    ComPtr<IUnknown> holder(object);
    ComPtr<IPersistStreamInit> persist = holder.As<IPersistStreamInit>();
    GUID clsid;
    if (!persist || Failed(persist->GetClassID(&clsid))) return RuntimeError(kErrTypeMismatch);
    NestedObjectLevel level;
    if (level.TooDeep()) return NestedObjectLevel::Error();
    if (Status s = WriteGuid(stream, clsid); !s) return s;
    if (Failed(persist->Save(stream, false))) {
        // The same question was answered no before Save, so a yes now comes from something that
        // happened during it. This passes the nesting error up through the outer objects instead
        // of turning it into a device error.
        return level.TooDeep() ? NestedObjectLevel::Error() : RuntimeError(kErrDeviceIo);
    }
    return {};
}

// Undoes WriteObject by creating the class named in the stream and letting the new object read its
// own data from there. The stream position afterwards is wherever that object's Load left it.
Result<Variant> ReadObject(IStream* stream) {
    Result<GUID> clsid = ReadGuid(stream);
    if (!clsid) return clsid.error();
    if (clsid->IsNull()) return Variant(ComPtr<IDispatch>());
    NestedObjectLevel level;
    if (level.TooDeep()) return NestedObjectLevel::Error();
    Result<ComPtr<IUnknown>> object = CreateInstance(*clsid);
    if (!object) return RuntimeError(kErrTypeMismatch);
    ComPtr<IPersistStreamInit> persist = object->As<IPersistStreamInit>();
    ComPtr<IDispatch> dispatch = object->As<IDispatch>();
    // Both interfaces are required: one to load the object, the other because the result is handed
    // back as an IDispatch, whichever of the two object type codes was stored.
    if (!persist || !dispatch) return RuntimeError(kErrTypeMismatch);
    if (Failed(persist->Load(stream))) {
        return level.TooDeep() ? NestedObjectLevel::Error() : RuntimeError(kErrTypeMismatch);
    }
    return Variant(dispatch);
}

}  // namespace

// Writes a type code and then the payload, without any length for the whole entry. A reader has to
// understand an entry to get past it, so this switch and the one in ReadStreamValue must agree on
// every payload size.
Status WriteStreamValue(IStream* stream, const Variant& given) {
    // The switch compares whole type codes, so a by-reference value has to be replaced by what it
    // refers to first.
    Variant value = given.Deref();
    VarType vt = value.vt();
    auto code = [&](VarType t) { return WriteLe(stream, static_cast<uint16_t>(t)); };
    Status s;
    switch (vt) {
        case VT_UI1:
            if (!(s = code(vt))) return s;
            return WriteLe(stream, value.UI1());
        case VT_I2:
            if (!(s = code(vt))) return s;
            return WriteLe(stream, value.I2());
        case VT_BOOL:
            if (!(s = code(vt))) return s;
            return WriteLe(stream, value.Bool());
        case VT_I4:
            if (!(s = code(vt))) return s;
            return WriteLe(stream, value.I4());
        case VT_R4:
            if (!(s = code(vt))) return s;
            return WriteLe(stream, value.R4());
        case VT_R8:
            if (!(s = code(vt))) return s;
            return WriteLe(stream, value.R8());
        case VT_CY:
            if (!(s = code(vt))) return s;
            return WriteLe(stream, value.Cy().scaled);
        case VT_DATE:
            if (!(s = code(vt))) return s;
            return WriteLe(stream, value.DateValue().days);
        case VT_BSTR:
            if (!(s = code(vt))) return s;
            return WriteText(stream, value.Str());
        case VT_DISPATCH:
        case VT_UNKNOWN:
            if (!(s = code(vt))) return s;
            return WriteObject(stream, value.UnknownValue().get());
        default: {
            // The conversion comes before the type code, so a value that has no text form fails
            // with nothing written.
            Result<std::u16string> text = ToStr(value);
            if (!text) return text.error();
            if (!(s = code(VT_BSTR))) return s;
            return WriteText(stream, *text);
        }
    }
}

Result<Variant> ReadStreamValue(IStream* stream) {
    Result<uint16_t> vt = ReadLe<uint16_t>(stream);
    if (!vt) return vt.error();
    // Reads a T as stored and lets make turn it into the type the Variant is to hold. The
    // type_identity argument only carries T, which a lambda call cannot name conveniently.
    auto read = [&]<class T>(std::type_identity<T>, auto make) -> Result<Variant> {
        Result<T> v = ReadLe<T>(stream);
        if (!v) return v.error();
        return Variant(make(*v));
    };
    auto same = [](auto v) { return v; };
    switch (*vt) {
        case VT_UI1: return read(std::type_identity<uint8_t>{}, same);
        case VT_I1: return read(std::type_identity<int8_t>{}, [](int8_t v) { return int16_t{v}; });
        case VT_I2: return read(std::type_identity<int16_t>{}, same);
        case VT_UI2:
            return read(std::type_identity<uint16_t>{}, [](uint16_t v) { return int32_t{v}; });
        // Any non-zero value counts as true, including the usual -1.
        case VT_BOOL: return read(std::type_identity<int16_t>{}, [](int16_t v) { return v != 0; });
        case VT_I4: return read(std::type_identity<int32_t>{}, same);
        case VT_UI4:
            // A double holds every 32-bit unsigned value exactly; 4294967295 would not fit in an
            // int32_t.
            return read(std::type_identity<uint32_t>{}, [](uint32_t v) { return double(v); });
        case VT_R4: return read(std::type_identity<float>{}, same);
        case VT_R8: return read(std::type_identity<double>{}, same);
        case VT_CY:
            return read(std::type_identity<int64_t>{}, [](int64_t v) { return Currency{v}; });
        case VT_DATE: {
            // A date outside the run time's range is an overflow, as converting one is.
            Result<double> days = ReadLe<double>(stream);
            if (!days) return days.error();
            return ChangeType(Variant(*days), VT_DATE);
        }
        case VT_BSTR: {
            Result<std::u16string> text = ReadText(stream);
            if (!text) return text.error();
            return Variant(std::move(*text));
        }
        case VT_DISPATCH:
        case VT_UNKNOWN: return ReadObject(stream);
        default: return RuntimeError(kErrTypeMismatch);
    }
}

// Neither names nor a count of entries are stored, so the list used for loading must have the same
// properties in the same order. A failure part way leaves what was already written in the stream.
Status SaveToStream(const PropertyPersistence& list, IDispatch* self, IStream* stream,
                    const Extent& extent) {
    if (Status s = WriteLe(stream, kStreamLayoutVersion); !s) return s;
    if (Status s = WriteLe(stream, extent.width); !s) return s;
    if (Status s = WriteLe(stream, extent.height); !s) return s;
    for (const PersistedProperty& p : list.Properties()) {
        Result<Variant> value = GetProperty(self, p.property);
        if (!value) return value.error();
        if (Status s = WriteStreamValue(stream, *value); !s) return s;
    }
    return {};
}

Status LoadFromStream(const PropertyPersistence& list, IDispatch* self, IStream* stream,
                      Extent* extent) {
    Result<int32_t> version = ReadLe<int32_t>(stream);
    if (!version) return version.error();
    // For a later version no extent is read, and the entries are taken to start right after the
    // version.
    if (*version <= kStreamLayoutVersion) {
        Result<int32_t> width = ReadLe<int32_t>(stream);
        if (!width) return width.error();
        Result<int32_t> height = ReadLe<int32_t>(stream);
        if (!height) return height.error();
        if (extent) *extent = Extent{*width, *height};
    }
    for (const PersistedProperty& p : list.Properties()) {
        Result<Variant> value = ReadStreamValue(stream);
        // Entries carry no length, so after one that cannot be read there is no way to find the
        // next. The function still reports success from here.
        if (!value) break;
        if (!PutProperty(self, p.property, *value)) break;
    }
    return {};
}

}  // namespace host
