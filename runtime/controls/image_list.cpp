// The image list control.
#include "runtime/controls/image_list.h"

#include "host/errors.h"
#include "platform/text.h"

namespace runtime {

using namespace platform;

// Keeps pictures in a vector, addressed by position from 1 or by key, and describes them to
// automation clients through two interface tables. The ByVariant methods convert their arguments
// and then use Find, Add and Remove, so direct and automation callers meet the same checks. Add
// and Remove finish with Renumber, because each item stores its own position and RemoveByVariant
// relies on it.
host::ComPtr<host::IDispatch> ListImage::PictureObject() const {
    return host::ComPtr<host::IDispatch>(picture_ ? picture_->AsDispatch() : nullptr);
}

const host::InterfaceInfo& ListImage::Interface() {
    // Built once, on the first call, and then shared by every ListImage.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<ListImage>(u"IImage",
                                          host::Guid("{6E6D1C9D-3B1F-4F0E-9A57-2C1D3E4F5A63}"),
                                          host::kDispatchOnly, u"One picture of an image list")
            .Get(u"Index", 1, &ListImage::Index)
            .Get(u"Key", 2, &ListImage::Key)
            .Get(u"Picture", 3, &ListImage::PictureObject)
            .Build();
    return info;
}

const host::InterfaceInfo& ListImages::Interface() {
    using host::Arg;
    // The 0 given with Index is the value Add reads as the end of the list.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<ListImages>(u"IImages",
                                           host::Guid("{6E6D1C9E-3B1F-4F0E-9A57-2C1D3E4F5A64}"),
                                           host::kDispatchOnly, u"The pictures of an image list")
            .Get(u"Item", 0, &ListImages::ItemByVariant, {Arg(u"Index")})
            .Get(u"Count", 1, &ListImages::Count)
            .Method(u"Add", 2, &ListImages::AddByVariant,
                    {Arg(u"Index", host::Variant(int32_t(0))), Arg(u"Key", host::Variant(u"")),
                     Arg(u"Picture")})
            .Method(u"Remove", 3, &ListImages::RemoveByVariant, {Arg(u"Index")})
            .Method(u"Clear", 4, &ListImages::Clear)
            .Build();
    return info;
}

host::Result<ListImage*> ListImages::Add(int32_t index, std::u16string key,
                                         host::ComPtr<runtime::Picture> picture) {
    // With three items, 0 becomes 4, the place behind the last one. Passing 4 directly does the
    // same, while 5 is refused.
    if (index == 0) index = Count() + 1;
    if (index < 1 || index > Count() + 1) return host::RuntimeError(host::kErrIndexOutOfBounds);
    // Any number of items may go without a key; other keys must be unique regardless of case. The
    // check comes before the insertion, so a refused key leaves the list as it was.
    if (!key.empty()) {
        for (const auto& item : items_) {
            if (EqualsNoCase(item->key_, key)) {
                return host::RuntimeError(host::kErrKeyNotUnique);
            }
        }
    }
    auto item = host::MakeObject<ListImage>(std::move(key), std::move(picture));
    // Taken before the item is moved into the vector, which leaves `item` empty. The list holds
    // the reference; the caller gets a plain pointer that does not keep the object alive.
    ListImage* raw = item.get();
    items_.insert(items_.begin() + (index - 1), std::move(item));
    Renumber();
    return raw;
}

host::Result<ListImage*> ListImages::Item(int32_t index) const {
    // On an empty list every position fails, because Count is 0.
    if (index < 1 || index > Count()) return host::RuntimeError(host::kErrIndexOutOfBounds);
    return items_[size_t(index - 1)].get();
}

host::Result<ListImage*> ListImages::Item(std::u16string_view key) const {
    for (const auto& item : items_) {
        if (EqualsNoCase(item->key_, key)) return item.get();
    }
    return host::RuntimeError(host::kErrElementNotFound);
}

// Resolves a position or a key for ItemByVariant and RemoveByVariant, passing on the error of a
// failed conversion or lookup.
host::Result<ListImage*> ListImages::Find(const host::Variant& index) const {
    host::Variant value = index.Deref();
    // A string is taken as a key even if it holds digits, so "2" looks for the key "2" and not for
    // the second item. Other types are converted to a number and used as a position.
    if (value.vt() == host::VT_BSTR) return Item(value.Str());
    auto number = host::ToI4(value);
    if (!number) return number.error();
    return Item(*number);
}

host::Status ListImages::Remove(int32_t index) {
    if (index < 1 || index > Count()) return host::RuntimeError(host::kErrIndexOutOfBounds);
    items_.erase(items_.begin() + (index - 1));
    // The items behind the gap have moved down by one, so their stored positions must follow.
    Renumber();
    return {};
}

host::Result<host::ComPtr<host::IDispatch>> ListImages::ItemByVariant(host::Variant index) {
    auto item = Find(index);
    if (!item) return item.error();
    return host::ComPtr<host::IDispatch>((*item)->AsDispatch());
}

host::Result<host::ComPtr<host::IDispatch>> ListImages::AddByVariant(
    host::Variant index, host::Variant key, host::ComPtr<host::IDispatch> picture) {
    // Accepts only the run time's own Picture objects. A null pointer also casts to null and so
    // ends in the type mismatch error.
    auto* given = dynamic_cast<runtime::Picture*>(picture.get());
    if (!given) return host::RuntimeError(host::kErrTypeMismatch);
    // Both conversions are checked before Add runs, so a bad argument changes nothing; if both
    // fail, the error for the position is the one returned.
    auto position = host::ToI4(index.Deref());
    auto name = host::ToStr(key.Deref());
    if (!position) return position.error();
    if (!name) return name.error();
    auto item = Add(*position, *name, host::ComPtr<runtime::Picture>(given));
    if (!item) return item.error();
    return host::ComPtr<host::IDispatch>((*item)->AsDispatch());
}

host::Status ListImages::RemoveByVariant(host::Variant index) {
    auto item = Find(index);
    if (!item) return item.error();
    // Whether a key or a position was given, the found item's stored position names the slot to
    // erase. This holds only while Renumber runs after each insertion and removal.
    return Remove((*item)->Index());
}

// Restores the rule that an item's index is its slot plus one. It walks the whole list, so adding
// or removing costs time in proportion to its length.
void ListImages::Renumber() {
    for (size_t i = 0; i < items_.size(); ++i) items_[i]->index_ = int32_t(i + 1);
}

// The collection is created with the control and not replaced later, which lets ListImages() hand
// out a reference without a null check.
ImageList::ImageList(Form& form, std::u16string name, int16_t index)
    : Control(form, std::move(name), index), images_(host::MakeObject<runtime::ListImages>()) {
    SetTabStop(false);
}

}  // namespace runtime
