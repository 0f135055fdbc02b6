// The standard controls of the host run time: command button, label, text
// box, list box, combo box, check box, option button, frame, picture box,
// image, image list, timer and menus. Each keeps its own properties, raises
// its events and paints itself in the classic look.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/control.h"

namespace runtime {

// What the buttons share: a caption whose "&" marks the access key, the
// focus, Space as a click, and the access key as focus and click.
class CaptionedButton : public Control {
  public:
    const std::u16string& Caption() const { return caption_; }
    void SetCaption(std::u16string caption);
    bool Focusable() const override { return true; }
    bool OnKey(int16_t keyCode, int16_t shift) override;
    char16_t AccessKey() const override;
    void OnAccessKey(char16_t key) override;

  protected:
    using Control::Control;

  private:
    std::u16string caption_;
};

class CommandButton : public CaptionedButton {
  public:
    CommandButton(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "CommandButton"; }
    // 0 standard, 1 graphical (shows Picture above the caption).
    int16_t Style() const { return style_; }
    void SetStyle(int16_t style);
    runtime::Picture* Picture() const { return picture_.get(); }
    void SetPicture(host::ComPtr<runtime::Picture> picture);
    // The button that Return clicks, and the one Escape clicks.
    bool Default() const { return default_; }
    void SetDefault(bool value);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value);
    bool Value() const { return value_; }
    // Setting True clicks the button, as a press would.
    void SetValue(bool value);

    void Paint(platform::HDC dc, int width, int height) override;
    void OnClick() override;
    bool WantsReturn() const override { return true; }

  private:
    int16_t style_ = 0;
    host::ComPtr<runtime::Picture> picture_;
    bool default_ = false, cancel_ = false, value_ = false;
};

class Label : public Control {
  public:
    Label(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "Label"; }
    const std::u16string& Caption() const { return caption_; }
    void SetCaption(std::u16string caption);
    int16_t Alignment() const { return alignment_; }  // 0 left, 1 right, 2 centre
    void SetAlignment(int16_t alignment);
    int16_t BorderStyle() const { return borderStyle_; }  // 0 none, 1 fixed single
    void SetBorderStyle(int16_t style);
    int16_t BackStyle() const { return backStyle_; }  // 0 transparent, 1 opaque
    void SetBackStyle(int16_t style);
    bool UseMnemonic() const { return useMnemonic_; }
    void SetUseMnemonic(bool value);
    // AutoSize fits the label's size to its caption (width too, unless
    // WordWrap).
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);

    void Paint(platform::HDC dc, int width, int height) override;
    char16_t AccessKey() const override;

  private:
    void Fit();
    std::u16string caption_;
    int16_t alignment_ = 0, borderStyle_ = 0, backStyle_ = 1;
    bool useMnemonic_ = true, autoSize_ = false, wordWrap_ = false;
};

class TextBox : public Control {
  public:
    TextBox(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "TextBox"; }
    const std::u16string& Text() const { return text_; }
    // Raises Change when the text differs; cut to MaxLength when one is set.
    void SetText(std::u16string text);
    bool MultiLine() const { return multiLine_; }
    void SetMultiLine(bool value);
    bool Locked() const { return locked_; }
    void SetLocked(bool value) { locked_ = value; }
    int32_t MaxLength() const { return maxLength_; }  // 0: no limit
    void SetMaxLength(int32_t value);
    char16_t PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char16_t c);
    int16_t Alignment() const { return alignment_; }
    void SetAlignment(int16_t alignment);
    int16_t BorderStyle() const { return borderStyle_; }  // 0 none, 1 fixed single (3-D)
    void SetBorderStyle(int16_t style);
    int16_t ScrollBars() const { return scrollBars_; }  // 0 none, 1 horizontal, 2 vertical, 3 both
    void SetScrollBars(int16_t value);
    // The selection: start (0 = before the first character) and length.
    int32_t SelStart() const { return selStart_; }
    void SetSelStart(int32_t start);
    int32_t SelLength() const { return selLength_; }
    void SetSelLength(int32_t length);
    std::u16string SelText() const;
    // Replaces the selection (Locked does not apply to code).
    void SetSelText(std::u16string_view text);

    void Paint(platform::HDC dc, int width, int height) override;
    bool Focusable() const override { return true; }
    bool OnKey(int16_t keyCode, int16_t shift) override;
    void OnChar(char16_t c) override;
    bool WantsReturn() const override { return multiLine_; }

  private:
    void Replace(std::u16string_view with);
    std::u16string text_;
    bool multiLine_ = false, locked_ = false;
    int32_t maxLength_ = 0, selStart_ = 0, selLength_ = 0;
    char16_t passwordChar_ = 0;
    int16_t alignment_ = 0, borderStyle_ = 1, scrollBars_ = 0;
};

// What list boxes and combo boxes share: the items, their data and the
// selected item.
class ListControl : public Control {
  public:
    int32_t ListCount() const { return int32_t(items_.size()); }
    // Adds at the end, at `index` (0 to ListCount), or in sorted place when
    // Sorted. Error 5 for an index outside that range.
    platform::Status AddItem(std::u16string item, int32_t index = -1);
    platform::Status RemoveItem(int32_t index);
    void Clear();
    // Item text; error 381 "Invalid property array index" outside the list.
    platform::Result<std::u16string> List(int32_t index) const;
    platform::Status SetList(int32_t index, std::u16string text);
    platform::Result<int32_t> ItemData(int32_t index) const;
    platform::Status SetItemData(int32_t index, int32_t data);
    int32_t NewIndex() const { return newIndex_; }
    bool Sorted() const { return sorted_; }
    void SetSorted(bool value) { sorted_ = value; }
    int32_t ListIndex() const { return listIndex_; }
    // -1 clears the selection; a change raises Click. Error 380 "Invalid
    // property value" outside -1 to ListCount - 1.
    platform::Status SetListIndex(int32_t index);
    // The first item, at or after `start` + 1 and wrapping around, whose text
    // begins with `prefix` (compared without regard to case); -1 when none.
    // An empty prefix finds no item. start -1 searches from the top.
    int32_t FindString(std::u16string_view prefix, int32_t start = -1) const;

    bool Focusable() const override { return true; }

  protected:
    ListControl(Form& form, std::u16string name, int16_t index);
    virtual void SelectionChanged() {}
    // The arrow, Home, End and page keys move the selection (`rows` items a
    // page); false for other keys or an empty list.
    bool MoveByKey(int16_t keyCode, int32_t rows);
    static constexpr int32_t kDroppedRows = 8;  // items a dropped combo list shows
    std::vector<std::u16string> items_;
    std::vector<int32_t> data_;
    int32_t listIndex_ = -1, newIndex_ = -1;
    bool sorted_ = false;
};

class ListBox : public ListControl {
  public:
    ListBox(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "ListBox"; }
    // The first item shown; kept within the list.
    int32_t TopIndex() const { return topIndex_; }
    void SetTopIndex(int32_t index);
    // Items that fit in the box at once.
    int32_t VisibleRows();
    // A click on the item at `index` (selects it, then raises Click).
    platform::Status ClickItem(int32_t index);

    void Paint(platform::HDC dc, int width, int height) override;
    bool OnKey(int16_t keyCode, int16_t shift) override;

  protected:
    // Paints the item's text in the row (font, colours and highlight are
    // set); lists that show more than text draw their items themselves.
    virtual void PaintItem(platform::HDC dc, const platform::RECT& row, int32_t index);

  private:
    void SelectionChanged() override;
    int32_t topIndex_ = 0;
};

class ComboBox : public ListControl {
  public:
    ComboBox(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "ComboBox"; }
    // 0 drop-down combo, 1 simple combo, 2 drop-down list.
    int16_t Style() const { return style_; }
    void SetStyle(int16_t style);
    // The text of the edit part (the selected item for a drop-down list).
    const std::u16string& Text() const { return text_; }
    // Raises Change. A drop-down list only takes the text of an item (error
    // 383 "'Text' property is read-only" otherwise) and selects it.
    platform::Status SetText(std::u16string text);

    void Paint(platform::HDC dc, int width, int height) override;
    // A click opens the list; Click is raised only when an item is chosen.
    void OnClick() override {}
    bool OnKey(int16_t keyCode, int16_t shift) override;
    void OnChar(char16_t c) override;

  private:
    void SelectionChanged() override;
    int16_t style_ = 0;
    std::u16string text_;
};

class CheckBox : public CaptionedButton {
  public:
    CheckBox(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "CheckBox"; }
    int16_t Value() const { return value_; }  // 0 unchecked, 1 checked, 2 grayed
    // A change raises Click; error 380 "Invalid property value" outside 0 to 2.
    platform::Status SetValue(int16_t value);
    int16_t Alignment() const { return alignment_; }  // 0 box left, 1 box right
    void SetAlignment(int16_t alignment);

    void Paint(platform::HDC dc, int width, int height) override;
    void OnClick() override;

  private:
    int16_t value_ = 0, alignment_ = 0;
};

class OptionButton : public CaptionedButton {
  public:
    OptionButton(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "OptionButton"; }
    bool Value() const { return value_; }
    // True clears the other option buttons of the same container and raises
    // Click.
    void SetValue(bool value);

    void Paint(platform::HDC dc, int width, int height) override;
    void OnClick() override;
    bool OnKey(int16_t keyCode, int16_t shift) override;

  private:
    bool value_ = false;
};

class Frame : public Control {
  public:
    Frame(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "Frame"; }
    const std::u16string& Caption() const { return caption_; }
    void SetCaption(std::u16string caption);
    bool IsContainer() const override { return true; }
    void Paint(platform::HDC dc, int width, int height) override;
    char16_t AccessKey() const override;

  private:
    std::u16string caption_;
};

class PictureBox : public Control {
  public:
    PictureBox(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "PictureBox"; }
    runtime::Picture* Picture() const { return picture_.get(); }
    void SetPicture(host::ComPtr<runtime::Picture> picture);
    // AutoSize fits the box to its picture and border.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    int16_t BorderStyle() const { return borderStyle_; }  // 0 none, 1 fixed single (3-D)
    void SetBorderStyle(int16_t style);
    bool IsContainer() const override { return true; }
    platform::POINT ClientOrigin() const override;
    bool Focusable() const override { return true; }
    void Paint(platform::HDC dc, int width, int height) override;

  private:
    void Fit();
    int Border() const { return borderStyle_ == 1 ? 2 : 0; }
    host::ComPtr<runtime::Picture> picture_;
    bool autoSize_ = false;
    int16_t borderStyle_ = 1;
};

class Image : public Control {
  public:
    Image(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "Image"; }
    runtime::Picture* Picture() const { return picture_.get(); }
    // Without Stretch the image takes the picture's size.
    void SetPicture(host::ComPtr<runtime::Picture> picture);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);
    int16_t BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(int16_t style);
    void Paint(platform::HDC dc, int width, int height) override;

  private:
    void Fit();
    host::ComPtr<runtime::Picture> picture_;
    bool stretch_ = false;
    int16_t borderStyle_ = 0;
};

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

// A timer: raises Timer every Interval milliseconds while Enabled and the
// interval is above 0. Invisible at run time.
class Timer : public Control {
  public:
    Timer(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "Timer"; }
    int32_t Interval() const { return interval_; }
    // Error 380 "Invalid property value" outside 0 to 65535.
    platform::Status SetInterval(int32_t ms);
    bool Running() const { return Enabled() && interval_ > 0; }
    std::function<void()> TimerEvent;
    // One tick: raises Timer when the timer runs. The form's window calls it
    // for each WM_TIMER of this timer while its thread pumps messages.
    void Tick();
    void Paint(platform::HDC, int, int) override {}
    void EnabledChanged() override;

  private:
    int32_t interval_ = 0;
};

}  // namespace runtime
