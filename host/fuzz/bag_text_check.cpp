// The fuzz target host_bag_text_fuzz (fuzz/check.h): the property bag's text
// form over arbitrary bytes, read, written and read back.
//
// The input is the text. Every read must keep these promises: it succeeds
// or fails with error 13 (damaged text); what it read writes as text that
// reads back into the same names, values and nested bags, and writing that
// again gives the same text.
#include <cmath>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "host/persist.h"
#include "platform/text.h"

namespace {

using host::PropertyBag;
using host::Variant;

PropertyBag* NestedBag(const Variant& value) {
    if (value.vt() != host::VT_UNKNOWN && value.vt() != host::VT_DISPATCH) return nullptr;
    return dynamic_cast<PropertyBag*>(value.UnknownValue().As<host::IPropertyBag>().get());
}

bool SameValue(const Variant& a, const Variant& b) {
    if (a == b) return true;
    if (a.vt() != b.vt()) return false;
    if (a.vt() == host::VT_R8) return std::isnan(a.R8()) && std::isnan(b.R8());
    if (a.vt() == host::VT_R4) return std::isnan(a.R4()) && std::isnan(b.R4());
    return false;
}

// Where two bags differ ("Font.Name"), or nothing when they hold the same.
std::optional<std::string> Difference(PropertyBag& a, PropertyBag& b) {
    if (a.Clsid() != b.Clsid()) return std::string("the class identifier");
    if (a.Names() != b.Names()) return std::string("the names");
    for (const std::u16string& name : a.Names()) {
        Variant va, vb;
        if (host::Failed(a.Read(name, &va)) || host::Failed(b.Read(name, &vb)))
            return platform::Utf16ToUtf8(name) + " (not readable)";
        PropertyBag* nestedA = NestedBag(va);
        PropertyBag* nestedB = NestedBag(vb);
        if (nestedA && nestedB) {
            if (auto inner = Difference(*nestedA, *nestedB))
                return platform::Utf16ToUtf8(name) + "." + *inner;
            continue;
        }
        if (nestedA || nestedB || !SameValue(va, vb)) return platform::Utf16ToUtf8(name);
    }
    return std::nullopt;
}

}  // namespace

namespace fuzzing {

std::optional<std::string> Check(std::span<const uint8_t> input, const std::string&) {
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    host::Result<host::ComPtr<PropertyBag>> read = PropertyBag::FromText(text, "fuzz.bag");
    if (!read) {
        if (read.error().number == host::kErrTypeMismatch) return std::nullopt;
        return "reading failed with error " + std::to_string(read.error().number) + ": " +
               platform::Utf16ToUtf8(read.error().description);
    }
    // What reads is within the nesting limit, so it writes.
    host::Result<std::string> writtenText = (*read)->ToText();
    if (!writtenText)
        return "what was read does not write: " +
               platform::Utf16ToUtf8(writtenText.error().description);
    const std::string& written = *writtenText;
    host::Result<host::ComPtr<PropertyBag>> reread = PropertyBag::FromText(written, "written.bag");
    if (!reread)
        return "the written text does not read back: " +
               platform::Utf16ToUtf8(reread.error().description);
    if (auto difference = Difference(*read->get(), *reread->get()))
        return "the written text reads back with another " + *difference;
    host::Result<std::string> rewritten = (*reread)->ToText();
    if (!rewritten || *rewritten != written)
        return std::string("writing what was read back gives other text");
    return std::nullopt;
}

}  // namespace fuzzing
