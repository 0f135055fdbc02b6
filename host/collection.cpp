/*
 * Publishes the collection's members to automation callers and holds its two index-checked
 * operations, which turn the 1-based Index into a vector position.
 */
#include "host/collection.h"

namespace host {

// The description is built on the first call and shared by all collections afterwards.
const InterfaceInfo& Collection::Interface() {
    static const InterfaceInfo info =
        InterfaceBuilder<Collection>(u"_Collection", Guid("{7C1E5A02-9B4D-4F63-8E21-3D0A6B8C4F15}"))
            .Get(u"Item", DISPID_VALUE, &Collection::Item, {Arg(u"Index")},
                 u"The value at Index, counted from 1")
            .Get(u"Count", 1, &Collection::Count, {}, u"The number of values")
            .Method(u"Add", 2, &Collection::Add, {Arg(u"Item")}, u"Appends a value")
            .Method(u"Remove", 3, &Collection::Remove, {Arg(u"Index")},
                    u"Removes the value at Index")
            .Build();
    return info;
}

Result<Variant> Collection::Item(int32_t index) const {
    if (index < 1 || index > Count()) return RuntimeError(kErrInvalidCall);
    return items_[static_cast<size_t>(index - 1)];
}

// Later values move down by one, so after Remove(1) the former Item(2) is Item(1).
Status Collection::Remove(int32_t index) {
    if (index < 1 || index > Count()) return RuntimeError(kErrInvalidCall);
    items_.erase(items_.begin() + (index - 1));
    return {};
}

}  // namespace host
