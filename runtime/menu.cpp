// Menus and popup menus.
#include "runtime/menu.h"

#include <mutex>

#include "platform/text.h"

namespace runtime {

using namespace platform;

namespace {

// Builds and searches the tree of a form's menus and runs popup menus through one chooser shared
// by the process. Items get their menu's parent form, and Orphan clears that pointer down the
// whole tree. ShowPopupMenu asks the chooser for an item and then runs its Click.
struct Chooser {
    std::mutex mutex;  // guards chooser
    PopupMenuChooser chooser;
};

Chooser& TheChooser() {
    static Chooser c;
    return c;
}

}  // namespace

const host::InterfaceInfo& Menu::Interface() {
    using host::Arg;
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<Menu>(u"IMenu", host::Guid("{6E6D1C9F-3B1F-4F0E-9A57-2C1D3E4F5A65}"),
                                     host::kDispatchOnly, u"A menu of a form")
            .Get(u"Name", 1, &Menu::Name)
            .Property(u"Caption", 2, &Menu::Caption, &Menu::SetCaption)
            .Property(u"Checked", 3, &Menu::Checked, &Menu::SetChecked)
            .Property(u"Enabled", 4, &Menu::Enabled, &Menu::SetEnabled)
            .Property(u"Visible", 5, &Menu::Visible, &Menu::SetVisible)
            .Build();
    return info;
}

Menu& Menu::Add(std::u16string name, std::u16string caption) {
    items_.push_back(host::MakeObject<Menu>(parent_, std::move(name), std::move(caption)));
    // The reference outlives later calls of Add, because the vector moves pointers and not the
    // menus.
    return *items_.back().get();
}

Menu* Menu::Find(std::u16string_view name) {
    // Searches depth first and without regard to case; the first match wins, and this menu's own
    // name is not compared.
    for (auto& item : items_) {
        if (EqualsNoCase(item->name_, name)) return item.get();
        if (Menu* inner = item->Find(name)) return inner;
    }
    return nullptr;
}

void Menu::Orphan() {
    parent_ = nullptr;
    for (auto& item : items_) item->Orphan();
}

PopupMenuChooser SetPopupMenuChooser(PopupMenuChooser chooser) {
    std::lock_guard lock(TheChooser().mutex);
    return std::exchange(TheChooser().chooser, std::move(chooser));
}

void ShowPopupMenu(const PopupMenuRequest& request) {
    PopupMenuChooser chooser;
    {
        std::lock_guard lock(TheChooser().mutex);
        // Copied so that the chooser runs without the lock; one that calls SetPopupMenuChooser
        // would otherwise lock the same mutex twice.
        chooser = TheChooser().chooser;
    }
    Menu* chosen = chooser ? chooser(request) : nullptr;
    if (chosen && chosen->Enabled() && chosen->Visible() && chosen->Click) chosen->Click();
}

}  // namespace runtime
