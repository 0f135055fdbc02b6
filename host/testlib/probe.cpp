// Probe: a small component used only by the tests of the hosting contract.
// It exercises every kind of member a type library can declare (properties,
// indexed and default members, optional and by-reference arguments, errors,
// arrays), raises events to any number of sinks, and persists two
// properties through a property bag. It also plays the shell for scripts
// that test a notification icon: ShellMouse acts on an icon with the mouse.
#include <vector>

#include "host/control_state.h"
#include "host/events.h"
#include "host/interface_builder.h"
#include "host/module.h"
#include "host/persist.h"
#include "platform/shell_notify.h"

namespace {

using namespace host;

// Four separate identities: the library, the class, its interface and its event interface.
// GetClassID returns the class one, and FindConnectionPoint accepts the events one.
const GUID kLibId = Guid("{6B1C2F0E-3A55-4C1B-9E1E-5D7A0C9B2E11}");
const GUID kClsid = Guid("{6B1C2F0E-3A55-4C1B-9E1E-5D7A0C9B2E12}");
const GUID kIid = Guid("{6B1C2F0E-3A55-4C1B-9E1E-5D7A0C9B2E13}");
const GUID kEventsIid = Guid("{6B1C2F0E-3A55-4C1B-9E1E-5D7A0C9B2E14}");

// Describes the events Notify raises. The numbers 1 and 2 are the ones passed to Fire there, so
// both places have to change together, as do the argument order and types.
const InterfaceInfo& Events() {
    static const InterfaceInfo info =
        InterfaceBuilder<void>(u"__Probe", kEventsIid, kSource, u"Probe events")
            .Event(u"Changed", 1, {{Arg(u"Text"), VT_BSTR}, {Arg(u"Cancel"), VT_BOOL | VT_BYREF}},
                   u"Raised by Notify; a handler may cancel")
            .Event(u"Tick", 2, {{Arg(u"Count"), VT_I4}})
            .Build();
    return info;
}

// Calls arrive by the numbers in the table built by Interface(), which maps them to the plain C++
// methods here. Name and Price are the persisted state: their setters report the change to state_,
// which Save can clear again. Scale, When and Flag are neither persisted nor reported as changed.
class Probe : public DispatchObject<Probe, IConnectionPointContainer, IPersistPropertyBag> {
  public:
    Probe() : events_(MakeObject<ConnectionPoint>(Events())) {}

    static const InterfaceInfo& Interface();
    static const CoClassInfo* ClassInfo();

    std::u16string GetName() { return name_; }
    void PutName(std::u16string v) {
        name_ = std::move(v);
        // 1 is the number Name has in the Interface() table.
        state_.PropertyChanged(1);
    }

    int32_t Add(int32_t a, int32_t b) { return a + b; }

    // Takes whole variants by reference, so the two arguments exchange their types along with
    // their values.
    void Swap(Variant& a, Variant& b) { std::swap(a, b); }
    void Twice(int32_t& n) { n *= 2; }

    Result<std::u16string> Item(int32_t index) {
        static const std::u16string items[] = {u"zero", u"one", u"two"};
        // The bounds follow the three items above; adding an item means raising the 2.
        if (index < 0 || index > 2) return RuntimeError(kErrSubscriptOutOfRange);
        return items[index];
    }

    Status Fail(int32_t number) { return RuntimeError(number); }

    // More arguments than a call keeps on the stack.
    std::u16string Digits(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                          int32_t g, int32_t h, int32_t i) {
        std::u16string digits;
        // Gives one character per argument, its last decimal digit, so 12 would show as 2. The
        // arguments are expected not to be negative, since the remainder would then be too.
        for (int32_t n : {a, b, c, d, e, f, g, h, i})
            digits += static_cast<char16_t>(u'0' + n % 10);
        return digits;
    }

    // Shows how an argument arrived: a 16-bit 3 gives "Integer:3", an omitted argument "missing",
    // and a value without a text form a question mark after its type.
    std::u16string Describe(Variant x) {
        if (x.IsMissing()) return u"missing";
        Result<std::u16string> text = ToStr(x);
        std::string type = VarTypeName(x.vt());
        // Widening the type name character by character is right only for ASCII names.
        return std::u16string(type.begin(), type.end()) + u":" + (text ? *text : u"?");
    }

    // Raises Changed and then Tick, and returns what the handlers left in cancel. A cancel does
    // not hold back Tick.
    bool Notify(std::u16string text) {
        VARIANT_BOOL cancel = VARIANT_FALSE;
        // All sinks get a reference to the same local flag, so a later one sees what an earlier
        // one set, and the flag must outlive the Fire call.
        Variant args[] = {Variant(std::move(text)), Variant::BoolByRef(&cancel)};
        events_->Fire(1, args);
        // Counted up before it is sent, so the first Tick carries 1.
        Variant tick[] = {Variant(++ticks_)};
        events_->Fire(2, tick);
        return cancel != 0;
    }

    Result<double> GetScale(int32_t index) {
        // The size is cast to signed so that the comparison is not done in unsigned arithmetic;
        // the negative test comes first.
        if (index < 0 || index >= static_cast<int32_t>(scale_.size()))
            return RuntimeError(kErrSubscriptOutOfRange);
        return scale_[index];
    }
    Status PutScale(int32_t index, double value) {
        if (index < 0 || index >= static_cast<int32_t>(scale_.size()))
            return RuntimeError(kErrSubscriptOutOfRange);
        scale_[index] = value;
        return {};
    }

    // Adds up the elements after converting each to a double: 1, 2.5 and "3" give 6.5. An empty
    // array gives 0, and the first element that does not convert ends the sum with its error.
    Result<double> Sum(Variant values) {
        if (!values.IsArray()) return RuntimeError(kErrTypeMismatch);
        double total = 0;
        for (const Variant& v : values.Array().elements) {
            Result<double> d = ToR8(v);
            if (!d) return d.error();
            total += *d;
        }
        return total;
    }

    // The mouse on the notification icon (hWnd, uID): the shell sends the
    // icon's callback message with uMouseMessage, on the calling thread.
    // False when there is no such icon.
    bool ShellMouse(int32_t hWnd, int32_t uID, int32_t uMouseMessage) {
        // Going through uint32_t fills the upper half of a 64-bit handle with zeros. Casting a
        // negative hWnd directly would fill it with ones and name another window.
        auto window = reinterpret_cast<platform::HWND>(static_cast<uintptr_t>(uint32_t(hWnd)));
        return platform::NotifyIconMouse(window, uint32_t(uID), uint32_t(uMouseMessage));
    }

    Currency GetPrice() { return price_; }
    Status PutPrice(Currency v) {
        // Tested before anything is stored, so a refused price leaves both the old price and the
        // dirty flag as they were.
        if (v.scaled < 0) return RuntimeError(kErrInvalidPropertyValue);
        price_ = v;
        // 10 is the number of Price in the Interface() table.
        state_.PropertyChanged(10);
        return {};
    }
    bool GetDirty() { return state_.IsDirty(); }
    Date GetWhen() { return when_; }
    void PutWhen(Date v) { when_ = v; }
    bool GetFlag() { return flag_; }
    void PutFlag(bool v) { flag_ = v; }

    // IConnectionPointContainer
    HRESULT FindConnectionPoint(const GUID& iid, IConnectionPoint** point) override {
        if (!point) return E_POINTER;
        *point = nullptr;
        if (iid != kEventsIid) return CONNECT_E_NOCONNECTION;
        // The caller receives a reference of its own and has to release it; events_ keeps the one
        // the probe holds.
        events_->AddRef();
        *point = events_.get();
        return S_OK;
    }

    // IPersistPropertyBag
    HRESULT GetClassID(GUID* clsid) override {
        *clsid = kClsid;
        return S_OK;
    }
    HRESULT InitNew() override { return Persistence().InitNew(AsDispatch()) ? S_OK : E_FAIL; }
    HRESULT Load(IPropertyBag* bag) override {
        return Persistence().Load(AsDispatch(), bag) ? S_OK : E_INVALIDARG;
    }
    // The dirty flag is cleared after a successful save and only on request, so a failed save
    // still leaves the probe marked as changed. The last argument is not used.
    HRESULT Save(IPropertyBag* bag, bool clearDirty, bool) override {
        if (!Persistence().Save(AsDispatch(), bag)) return E_FAIL;
        if (clearDirty) state_.SetDirty(false);
        return S_OK;
    }

  private:
    // Each entry pairs a property with its default value. The defaults match the initial values of
    // name_ and price_ below, so a fresh probe holds nothing but defaults.
    static const PropertyPersistence& Persistence() {
        static const PropertyPersistence p(
            {{u"Name", u"Name", Variant(u"probe")}, {u"Price", u"Price", Variant(Currency{})}});
        return p;
    }

    ControlState state_;
    ComPtr<ConnectionPoint> events_;
    std::u16string name_ = u"probe";
    // Four factors of 1.0, for the indexes 0 to 3. The parentheses matter: braces would make a
    // vector of the two values 4 and 1.0.
    std::vector<double> scale_ = std::vector<double>(4, 1.0);
    Currency price_;
    Date when_;
    bool flag_ = false;
    int32_t ticks_ = 0;
};

// The table behind late-bound calls and type information. Item has number 0, the default member,
// and both accessors of Scale share number 8. Trailing arguments with a default may be left out,
// so Add with 2 alone gives 2 + 10 = 12.
const InterfaceInfo& Probe::Interface() {
    static const InterfaceInfo info =
        InterfaceBuilder<Probe>(u"_Probe", kIid, kDual, u"Probe interface")
            .Get(u"Item", 0, &Probe::Item, {Arg(u"Index")}, u"property Item")
            .Property(u"Name", 1, &Probe::GetName, &Probe::PutName, u"property Name")
            .Method(u"Add", 2, &Probe::Add, {Arg(u"a"), Arg(u"b", Variant(10))}, u"method Add")
            .Method(u"Swap", 3, &Probe::Swap, {Arg(u"a"), Arg(u"b")}, u"method Swap")
            .Method(u"Twice", 4, &Probe::Twice, {Arg(u"n")}, u"method Twice")
            .Method(u"Fail", 5, &Probe::Fail, {Arg(u"Number")}, u"method Fail")
            .Method(u"Describe", 6, &Probe::Describe, {Arg::Optional(u"x")}, u"method Describe")
            .Method(u"Notify", 7, &Probe::Notify, {Arg(u"Text")}, u"method Notify")
            .Get(u"Scale", 8, &Probe::GetScale, {Arg(u"Index")}, u"property Scale")
            .Put(u"Scale", 8, &Probe::PutScale, {Arg(u"Index"), Arg(u"New_Scale")},
                 u"property Scale")
            .Method(u"Sum", 9, &Probe::Sum, {Arg(u"Values")}, u"method Sum")
            .Property(u"Price", 10, &Probe::GetPrice, &Probe::PutPrice, u"property Price")
            .Property(u"When", 11, &Probe::GetWhen, &Probe::PutWhen, u"property When")
            .Property(u"Flag", 12, &Probe::GetFlag, &Probe::PutFlag, u"property Flag")
            .Get(u"Dirty", 13, &Probe::GetDirty, {}, u"property Dirty: changed since saved")
            .Method(u"Digits", 14, &Probe::Digits,
                    {Arg(u"a"), Arg(u"b"), Arg(u"c"), Arg(u"d"), Arg(u"e"), Arg(u"f"), Arg(u"g"),
                     Arg(u"h", Variant(8)), Arg(u"i", Variant(9))},
                    u"method Digits")
            .Method(u"ShellMouse", 15, &Probe::ShellMouse,
                    {Arg(u"hWnd"), Arg(u"uID"), Arg(u"uMouseMessage")},
                    u"method ShellMouse: the mouse on a notification icon")
            .Build();
    return info;
}

// The library holds pointers to the class and interface descriptions, which is why all of them are
// function-local statics that outlive the call. The class is set up first because the library
// refers to it.
const TypeLibInfo& Library() {
    static const CoClassInfo probe{
        .name = u"Probe",
        .clsid = kClsid,
        .help = u"Probe Class",
        .defaultInterface = &Probe::Interface(),
        .defaultSource = &Events(),
    };
    static const TypeLibInfo lib{
        .name = u"ProbeLib",
        .libid = kLibId,
        .help = u"Probe 1.0 Type Library",
        .interfaces = {&Probe::Interface(), &Events()},
        .classes = {&probe},
    };
    return lib;
}

// Returns the library's own entry, so the class and the library share one description. It relies
// on the probe being the first class listed.
const CoClassInfo* Probe::ClassInfo() {
    return Library().classes[0];
}

Module& TheModule() {
    // Built on the first call, which in turn builds the library, class and interface descriptions
    // it needs.
    static Module module =
        SingleClassModule<Probe>(Library(), {
                                                .progId = "ProbeLib.Probe.1",
                                                .versionIndependentProgId = "ProbeLib.Probe",
                                                .name = "Probe Class",
                                                .threadingModel = "Both",
                                            });
    return module;
}

}  // namespace

HOST_EXPORT_MODULE(TheModule)
