// The lookups the environment's collections share: an item by its position,
// counting from 1, and an item by its name, compared without regard to case.
// A collection of shared items gives the item's shared pointer, one of owned
// items a plain pointer to it. Only the model's own sources include this
// header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ide/errors.h"
#include "platform/result.h"
#include "platform/text.h"

namespace ide::detail {

template <class T>
std::shared_ptr<T> Held(const std::shared_ptr<T>& item) {
    return item;
}

template <class T>
T* Held(const std::unique_ptr<T>& item) {
    return item.get();
}

// The item at `index` of `list`; error 9 when `index` counts none.
template <class List>
auto AtIndex(const List& list, int32_t index) -> platform::Result<decltype(Held(list.front()))> {
    if (auto bad = CheckIndex(index, list.size()); !bad) return bad.error();
    return Held(list[static_cast<size_t>(index - 1)]);
}

// The first item of `list` whose Name() is `name`; error 9 "No <what> named
// <name>" when none is.
template <class List>
auto ByName(const List& list, std::u16string_view name, std::string_view what)
    -> platform::Result<decltype(Held(list.front()))> {
    for (const auto& item : list) {
        if (platform::EqualsNoCase(item->Name(), name)) return Held(item);
    }
    return platform::Error{kErrSubscriptOutOfRange,
                           "No " + std::string(what) + " named " + platform::Utf16ToUtf8(name)};
}

}  // namespace ide::detail
