// Looking members up in an interface description.
#include "host/typeinfo.h"

#include "host/dispatch.h"
#include "platform/text.h"

namespace host {

// The flags are tested in a fixed order, so a call that sets both DISPATCH_METHOD and
// DISPATCH_PROPERTYGET looks for a method first and takes a getter only if there is none. Each
// kind falls back to its sibling; with none of the four flags set the result is null.
const MemberInfo* InterfaceInfo::Find(DISPID id, uint16_t flags) const {
    auto pick = [&](MemberKind kind) -> const MemberInfo* {
        for (const MemberInfo& m : members) {
            if (m.id == id && m.kind == kind) return &m;
        }
        return nullptr;
    };
    const MemberInfo* m = nullptr;
    if (flags & DISPATCH_PROPERTYPUTREF) {
        m = pick(MemberKind::PropertyPutRef);
        if (!m) m = pick(MemberKind::PropertyPut);
    } else if (flags & DISPATCH_PROPERTYPUT) {
        m = pick(MemberKind::PropertyPut);
        if (!m) m = pick(MemberKind::PropertyPutRef);
    } else if (flags & DISPATCH_METHOD) {
        m = pick(MemberKind::Method);
        if (!m) m = pick(MemberKind::PropertyGet);
    } else if (flags & DISPATCH_PROPERTYGET) {
        m = pick(MemberKind::PropertyGet);
        if (!m) m = pick(MemberKind::Method);
    }
    return m;
}

// Returns the first match in declaration order whatever its kind, so a property's getter and
// setter of one name cannot be told apart here.
const MemberInfo* InterfaceInfo::FindByName(std::u16string_view name) const {
    for (const MemberInfo& m : members) {
        if (platform::EqualsNoCase(std::u16string_view(m.name), name)) return &m;
    }
    return nullptr;
}

}  // namespace host
