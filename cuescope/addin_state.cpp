// The add-in's shared state and the small reads of the environment that the
// connection and the document both make.
#include "cuescope/addin_state.h"

#include <array>

namespace cuescope {

namespace {

struct Kind {
    ide::ComponentType type;
    const char16_t* name;
};
// KindName and IsKindName both read this table, so a row added here reaches both lookups; the
// array size must grow with it.
constexpr std::array<Kind, 5> kKinds{{
    {ide::ComponentType::VBForm, u"Form"},
    {ide::ComponentType::VBMDIForm, u"MDIForm"},
    {ide::ComponentType::PropPage, u"PropertyPage"},
    {ide::ComponentType::UserControl, u"UserControl"},
    {ide::ComponentType::DocObject, u"UserDocument"},
}};

}  // namespace

// Built on the first call; callers get a reference and change the one shared object in place.
AddinState& Addin() {
    static AddinState state;
    return state;
}

host::Result<ide::Vbe*> Environment() {
    if (!Addin().vbe) return host::RuntimeError(host::kErrObjectNotSet);
    return Addin().vbe;
}

host::Result<std::shared_ptr<ide::VBControl>> CurrentControl() {
    // Locking first keeps the control alive from the test through the return to the caller.
    std::shared_ptr<ide::VBControl> control = Addin().currentControl.lock();
    if (!control) return host::RuntimeError(host::kErrObjectNotSet);
    return control;
}

std::u16string KindName(int32_t type) {
    // The number is compared as an integer, so a value that is no enumerator at all is harmless
    // and simply finds no row.
    for (const Kind& k : kKinds)
        if (static_cast<int32_t>(k.type) == type) return k.name;
    return {};
}

bool IsKindName(std::u16string_view text) {
    for (const Kind& k : kKinds)
        if (text == k.name) return true;
    return false;
}

host::Result<bool> ProjectRunning(ide::Vbe& vbe) {
    // A missing bar or control comes back as an error, not as "not running".
    platform::Result<ide::CommandBar*> file = vbe.CommandBars().Item(u"File");
    if (!file) return ide::ToHost(file.error());
    platform::Result<std::shared_ptr<ide::CommandBarControl>> first = (*file)->Controls().Item(1);
    if (!first) return ide::ToHost(first.error());
    return !(*first)->Enabled();
}

}  // namespace cuescope
