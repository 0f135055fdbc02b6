/*
 * Carries a control's listed properties to and from a property bag with late-bound gets and puts,
 * pairing each saved name with a property name that may differ. InitNew and Save stop at the first
 * failure, leaving earlier properties already applied or written, while Load carries on.
 */
#include "host/control_state.h"

namespace host {

const GUID IID_IControlSite = Guid("{3C5E6D0A-7B21-4F0E-9A44-1D2C3B4A5F60}");
const GUID IID_IControl = Guid("{3C5E6D0A-7B21-4F0E-9A44-1D2C3B4A5F61}");

Status PropertyPersistence::InitNew(IDispatch* self) const {
    for (const PersistedProperty& p : properties_) {
        if (Status s = PutProperty(self, p.property, p.defaultValue); !s) return s;
    }
    return {};
}

Status PropertyPersistence::Load(IDispatch* self, IPropertyBag* bag) const {
    Status first;
    for (const PersistedProperty& p : properties_) {
        Variant stored;
        // Any failed read counts as an absent name, not as an error.
        if (Failed(bag->Read(p.savedName, &stored))) continue;
        Status s = PutProperty(self, p.property, stored);
        // `first` tests true until an error is stored: if the second and fourth properties are
        // rejected, the second's error is returned.
        if (!s && first) first = s;
    }
    return first;
}

Status PropertyPersistence::Save(IDispatch* self, IPropertyBag* bag) const {
    for (const PersistedProperty& p : properties_) {
        Result<Variant> value = GetProperty(self, p.property);
        if (!value) return value.error();
        // WriteAll writes directly, without comparing with the default, and reports any failed
        // write as a type mismatch.
        Status s = policy_ == SavePolicy::WriteAll
                       ? (Succeeded(bag->Write(p.savedName, *value))
                              ? Status()
                              : Status(RuntimeError(kErrTypeMismatch)))
                       : WriteProperty(bag, p.savedName, *value, p.defaultValue);
        if (!s) return s;
    }
    return {};
}

}  // namespace host
