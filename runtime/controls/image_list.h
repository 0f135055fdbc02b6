// The image list control: a collection of pictures by position and key that
// automation clients read as well. Invisible at run time.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/control.h"

namespace runtime {

// One picture of an image list, also as an automation object.
class ListImage : public host::DispatchObject<ListImage> {
  public:
    ListImage(std::u16string key, host::ComPtr<runtime::Picture> picture)
        : key_(std::move(key)), picture_(std::move(picture)) {}
    static const host::InterfaceInfo& Interface();
    int32_t Index() const { return index_; }
    std::u16string Key() const { return key_; }
    runtime::Picture* Picture() const { return picture_.get(); }
    host::ComPtr<host::IDispatch> PictureObject() const;

  private:
    friend class ListImages;
    int32_t index_ = 0;
    std::u16string key_;
    host::ComPtr<runtime::Picture> picture_;
};

// The pictures of an image list by position (from 1) or key: a collection
// that automation clients read as well (Count, Item, Add, Remove, Clear).
class ListImages : public host::DispatchObject<ListImages> {
  public:
    static const host::InterfaceInfo& Interface();
    int32_t Count() const { return int32_t(items_.size()); }
    // Adds at position `index` (1 to Count + 1; 0 for the end). Errors: 35600
    // "Index out of bounds", 35602 "Key is not unique in collection".
    host::Result<ListImage*> Add(int32_t index, std::u16string key,
                                 host::ComPtr<runtime::Picture> picture);
    // By position from 1 (error 35600) or by key (error 35601 "Element not
    // found").
    host::Result<ListImage*> Item(int32_t index) const;
    host::Result<ListImage*> Item(std::u16string_view key) const;
    host::Status Remove(int32_t index);
    void Clear() { items_.clear(); }

    // The automation members: Item and Remove take a position or a key.
    host::Result<host::ComPtr<host::IDispatch>> ItemByVariant(host::Variant index);
    host::Result<host::ComPtr<host::IDispatch>> AddByVariant(host::Variant index, host::Variant key,
                                                             host::ComPtr<host::IDispatch> picture);
    host::Status RemoveByVariant(host::Variant index);

  private:
    host::Result<ListImage*> Find(const host::Variant& index) const;
    void Renumber();
    std::vector<host::ComPtr<ListImage>> items_;
};

// An image list control. Invisible at run time.
class ImageList : public Control {
  public:
    ImageList(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "ImageList"; }
    runtime::ListImages& ListImages() { return *images_.get(); }
    void Paint(platform::HDC, int, int) override {}

  private:
    host::ComPtr<runtime::ListImages> images_;
};

}  // namespace runtime
