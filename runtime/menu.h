// Menus of a form: the menu bar's menus and their items, as automation
// objects too, and popup menus, whose choice comes from a chooser a test or
// a display backend installs.
//
// Threads: menus belong to the user-interface thread of their form; the
// chooser may be installed from any thread (a lock guards it).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/interface_builder.h"

namespace runtime {

class Form;

// A menu: a caption with items, owned by a form (its Parent); a popup menu
// shows the items of one. Menus are automation objects too (Name, Caption,
// Checked, Enabled, Visible).
class Menu : public host::DispatchObject<Menu> {
  public:
    Menu(Form* parent, std::u16string name, std::u16string caption)
        : parent_(parent), name_(std::move(name)), caption_(std::move(caption)) {}
    static const host::InterfaceInfo& Interface();
    // The form the menu belongs to; null for a menu of no form, or once the
    // form is gone.
    Form* Parent() const { return parent_; }
    std::u16string Name() const { return name_; }
    std::u16string Caption() const { return caption_; }
    void SetCaption(std::u16string caption) { caption_ = std::move(caption); }
    bool Checked() const { return checked_; }
    void SetChecked(bool value) { checked_ = value; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value) { enabled_ = value; }
    bool Visible() const { return visible_; }
    void SetVisible(bool value) { visible_ = value; }
    // The element of a menu control array (0 to 32767) as a form file gives
    // it, which saving writes back; -1 for a menu of no array.
    int16_t Index() const { return index_; }
    void SetIndex(int16_t index) { index_ = index; }
    Menu& Add(std::u16string name, std::u16string caption);
    const std::vector<host::ComPtr<Menu>>& Items() const { return items_; }
    Menu* Find(std::u16string_view name);
    // The form went away.
    void Orphan();
    std::function<void()> Click;

  private:
    Form* parent_;
    std::u16string name_, caption_;
    bool checked_ = false, enabled_ = true, visible_ = true;
    int16_t index_ = -1;
    std::vector<host::ComPtr<Menu>> items_;
};

// A popup menu to show: the menu, the flags and position the caller gave
// (absent ones stay absent) and the item to show in bold.
struct PopupMenuRequest {
    const Menu& menu;
    uint32_t flags = 0;
    std::optional<int32_t> x, y;
    const Menu* defaultItem = nullptr;
};

// Chooses the item of a popup menu (null: the menu is closed without a
// choice). Tests install one; a display backend installs its own; headless
// programs close every popup menu without a choice.
using PopupMenuChooser = std::function<Menu*(const PopupMenuRequest& request)>;
PopupMenuChooser SetPopupMenuChooser(PopupMenuChooser chooser);
// Shows a popup menu through the installed chooser and runs the chosen
// item's Click when it is enabled and visible.
void ShowPopupMenu(const PopupMenuRequest& request);

}  // namespace runtime
