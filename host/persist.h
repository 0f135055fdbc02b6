// Persistence: property bags, binary streams and the interfaces through
// which a host asks a control to initialise, load and save its properties.
//
// A property bag holds named values. A control reads each property with a
// default (an absent name yields the default) and writes each with its
// default (a value equal to the default is left out). PropertyBag is the
// host's bag; it has a plain-text file form a person can read and edit:
//
//     ; comment
//     Long DigitsTotal = 8
//     String Text = "3.5"
//     Boolean ShowLeadingZeros = True
//     Object Font = {0BE35203-8F91-11CE-9DE3-00AA004BB851}
//         String Name = "Arial"
//     End
//
// Types are the run time's names (Integer, Long, Single, Double, Currency,
// Date, String, Boolean, Byte, Null, Empty); an Object is a nested bag with
// the class identifier of the object that wrote it. Loading a damaged file
// fails with an error naming the file and line, and leaves the bag as it was:
// besides text that does not parse, a whole number outside its type, a Single
// or Double beyond its range (infinities written as INF are kept), a Date
// outside 1 January 100 to 31 December 9999, and objects nested deeper than
// kMaxObjectDepth. Saving refuses a bag built deeper than that, so every
// saved bag loads again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/interface_builder.h"
#include "host/variant.h"

namespace host {

extern const GUID IID_IPropertyBag;
extern const GUID IID_IStream;
extern const GUID IID_IPersistPropertyBag;
extern const GUID IID_IPersistStreamInit;
extern const GUID IID_IPropertyNotifySink;

struct IPropertyBag : IUnknown {
    static const GUID& Iid() { return IID_IPropertyBag; }
    // E_INVALIDARG when the name is absent; the value as stored otherwise.
    virtual HRESULT Read(const std::u16string& name, Variant* value) = 0;
    virtual HRESULT Write(const std::u16string& name, const Variant& value) = 0;

  protected:
    ~IPropertyBag() = default;
};

enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

struct IStream : IUnknown {
    static const GUID& Iid() { return IID_IStream; }
    // Reads up to `size` bytes; *read tells how many (fewer at the end: S_FALSE).
    virtual HRESULT Read(void* buffer, uint32_t size, uint32_t* read) = 0;
    virtual HRESULT Write(const void* buffer, uint32_t size, uint32_t* written) = 0;
    virtual HRESULT Seek(int64_t offset, SeekOrigin origin, uint64_t* position) = 0;

  protected:
    ~IStream() = default;
};

struct IPersistPropertyBag : IUnknown {
    static const GUID& Iid() { return IID_IPersistPropertyBag; }
    virtual HRESULT GetClassID(GUID* clsid) = 0;
    // First placement: the init-properties handler sets the defaults.
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag* bag) = 0;
    virtual HRESULT Save(IPropertyBag* bag, bool clearDirty, bool saveAllProperties) = 0;

  protected:
    ~IPersistPropertyBag() = default;
};

struct IPersistStreamInit : IUnknown {
    static const GUID& Iid() { return IID_IPersistStreamInit; }
    virtual HRESULT GetClassID(GUID* clsid) = 0;
    // S_OK when the object changed since it was last saved, else S_FALSE.
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, bool clearDirty) = 0;
    virtual HRESULT InitNew() = 0;

  protected:
    ~IPersistStreamInit() = default;
};

// The host's side of "a setter tells the host that the instance changed".
struct IPropertyNotifySink : IUnknown {
    static const GUID& Iid() { return IID_IPropertyNotifySink; }
    virtual HRESULT OnChanged(DISPID id) = 0;
    // S_OK lets the property change; S_FALSE refuses it.
    virtual HRESULT OnRequestEdit(DISPID id) = 0;

  protected:
    ~IPropertyNotifySink() = default;
};

// Objects nest inside objects (a font among a control's properties, a
// control's own objects in turn) at most this many levels deep: in a
// property bag's text, in a bag built in memory and in a stream alike.
// Reading refuses deeper data and saving refuses to write it, so whatever is
// saved loads again, and no file or stream can exhaust the stack.
inline constexpr int kMaxObjectDepth = 64;

// One level of that nesting, held while reading or saving one object nested
// in another. The count is the calling thread's own: an object is read or
// saved on one thread, and a level entered inside another object's Load or
// Save (an interface call that carries no depth) adds to the levels of the
// reader or writer that called it.
class NestedObjectLevel {
  public:
    NestedObjectLevel();
    ~NestedObjectLevel();
    NestedObjectLevel(const NestedObjectLevel&) = delete;
    NestedObjectLevel& operator=(const NestedObjectLevel&) = delete;

    // True when this level would pass kMaxObjectDepth (it is then not
    // entered), or a level entered inside it since was refused: the object
    // then fails for its depth rather than for its data.
    bool TooDeep() const;

    // What a refusal says: "objects are nested too deeply".
    static const char kRefusal[];
    // Error 13 with that text.
    static AutomationError Error();

  private:
    bool entered_;
    uint64_t refusalsBefore_;
};

// The host's property bag: named values in the order written, names compared
// without regard to case.
class PropertyBag : public ComObject<IPropertyBag> {
  public:
    PropertyBag() = default;
    explicit PropertyBag(GUID clsid) : clsid_(clsid) {}

    HRESULT Read(const std::u16string& name, Variant* value) override;
    // An object other than a bag is stored as the nested bag it saves itself
    // into (SaveObjectToBag); DISP_E_BADVARTYPE when it cannot save itself,
    // or when that would nest objects deeper than kMaxObjectDepth.
    HRESULT Write(const std::u16string& name, const Variant& value) override;

    // The class of the object whose properties these are (for nested bags).
    const GUID& Clsid() const { return clsid_; }
    std::vector<std::u16string> Names() const;
    bool Contains(std::u16string_view name) const;
    size_t size() const { return entries_.size(); }

    // The text form; error 13 for a bag with objects nested deeper than
    // kMaxObjectDepth, which FromText would refuse.
    Result<std::string> ToText() const;
    // `fileName` names the source in error messages (number 13 for damaged text).
    static Result<ComPtr<PropertyBag>> FromText(std::string_view text, const std::string& fileName);
    // Fails as ToText does (leaving any file at `path` as it was), or with
    // error 75 when the file cannot be written.
    Status SaveToFile(const std::string& path) const;
    static Result<ComPtr<PropertyBag>> LoadFromFile(const std::string& path);

  private:
    Status AppendText(std::string& out, int depth) const;

    GUID clsid_{};
    std::vector<std::pair<std::u16string, Variant>> entries_;
};

// An in-memory stream.
class MemoryStream : public ComObject<IStream> {
  public:
    MemoryStream() = default;
    explicit MemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}

    HRESULT Read(void* buffer, uint32_t size, uint32_t* read) override;
    HRESULT Write(const void* buffer, uint32_t size, uint32_t* written) override;
    HRESULT Seek(int64_t offset, SeekOrigin origin, uint64_t* position) override;

    const std::string& Bytes() const { return bytes_; }

  private:
    std::string bytes_;
    size_t position_ = 0;
};

// The read-properties helper: the named value converted to the default's
// type, or the default when the name is absent. A present value that does
// not convert is an error (a damaged bag), not silently the default.
Result<Variant> ReadProperty(IPropertyBag* bag, const std::u16string& name,
                             const Variant& defaultValue);
template <class T>
Result<T> ReadProperty(IPropertyBag* bag, const std::u16string& name, const T& defaultValue) {
    Result<Variant> v = ReadProperty(bag, name, ArgTraits<T>::To(defaultValue));
    if (!v) return v.error();
    return ArgTraits<T>::From(*v);
}

// The write-properties helper: writes the value unless it equals the default.
Status WriteProperty(IPropertyBag* bag, const std::u16string& name, const Variant& value,
                     const Variant& defaultValue);

// Saves an object that supports IPersistPropertyBag into a new nested bag.
Result<ComPtr<PropertyBag>> SaveObjectToBag(IUnknown* object);

}  // namespace host
