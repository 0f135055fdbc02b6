// Dialogs built from a description of their controls, as dialog resources
// describe them: each item with its identifier, kind, caption and position
// in dialog units, in a given font. Property pages are such dialogs.
//
// Dialog units: x units are a quarter of the font's average character width,
// y units an eighth of its height (the base units of the original dialog
// manager: the average width of the 52 letters, rounded, and the line
// height).
//
// Threads: the user-interface thread only, as for forms.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/controls.h"
#include "runtime/form.h"

namespace runtime {

enum class DialogItemKind { Label, Edit, CheckBox, DropDownCombo, GroupBox, Button, List };

struct DialogItem {
    int id = -1;  // -1 for items that are never addressed (labels, group boxes)
    DialogItemKind kind = DialogItemKind::Label;
    std::u16string caption;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    bool sorted = false;               // combo boxes: keep items sorted
};

struct DialogTemplate {
    int cx = 0, cy = 0;  // dialog units
    std::u16string fontName = u"MS Sans Serif";
    double fontSize = 8;
    std::vector<DialogItem> items;
};

// Notification codes a dialog reports for its items.
inline constexpr int BN_CLICKED = 0, LBN_SELCHANGE = 1, EN_CHANGE = 0x300, CBN_SELENDOK = 9;

class Dialog {
  public:
    // Builds the dialog's controls on a form of its own (no frame).
    explicit Dialog(const DialogTemplate& description);
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    Form& form() { return form_; }
    // The dialog's size in pixels.
    platform::SIZE PixelSize() const { return size_; }
    platform::POINT BaseUnits() const { return base_; }
    // Dialog units to pixels.
    platform::RECT MapDialogRect(int x, int y, int cx, int cy) const;

    // The control of an item; null for an unknown identifier.
    Control* Item(int id) const;
    // Text of an edit box, check box, label or combo box (its edit text).
    std::u16string GetItemText(int id) const;
    void SetItemText(int id, std::u16string text);
    // The edit text as a signed integer: leading and trailing blanks are
    // allowed, anything else that is not a number gives 0 (and false in
    // `translated`), as does a number beyond 32 bits.
    int32_t GetItemInt(int id, bool* translated = nullptr) const;
    void SetItemInt(int id, int32_t value);
    bool IsChecked(int id) const;
    void Check(int id, bool checked);
    ComboBox* Combo(int id) const;
    ListBox* List(int id) const;
    // Replaces the items of a combo box or list box, and selects one (-1:
    // none, as is any index outside the list).
    void FillCombo(int id, const std::vector<std::u16string>& items);
    void SelectComboItem(int id, int32_t index);
    void EnableItem(int id, bool enabled);

    // Notifications: (item id, code) after a user's edit, click or completed
    // combo selection. Changes made by code through the calls above are not
    // reported.
    std::function<void(int id, int code)> Command;

  private:
    void Notify(int id, int code);
    Form form_;
    std::map<int, Control*> items_;
    platform::POINT base_;
    platform::SIZE size_;
    bool quiet_ = false;  // set while code changes items
};

}  // namespace runtime
