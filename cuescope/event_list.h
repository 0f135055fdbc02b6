// docListEvents: the document of the add-in's tool window. A combo box
// (cmbControls) names the active designer's kind ("Form", "UserControl",
// ...) and then its controls, each name once; a list (lstTabIndex) shows the
// events of the chosen item that already have an event procedure, in the
// order of the code module; a click on an entry puts the caret on the line
// after that procedure's declaration. A 100 ms timer (tmr) falls back to the
// designer's own procedures once no control stays selected.
//
// The procedures are found as the environment's user would find them: the
// code module's wrap-around find for "Sub <name>_", then the procedure that
// holds each line found, until the search comes back to the first one.
//
// Failures: RefreshControls, SetCombo, RefreshList, RefreshFormEvents, the
// combo and list clicks, the timer tick and the resize end silently at their
// first failure, leaving the combo and list as far as they were filled.
// ClearControls, the timer switches, the key handling and GetNameAndIndex
// pass their failures on.
//
// Threads: the environment's user-interface thread, as every control.
#pragma once

#include <cstdint>
#include <string>

#include "cuescope/document_view.h"
#include "host/dispatch.h"
#include "runtime/controls/combo_box.h"
#include "runtime/controls/list_box.h"
#include "runtime/controls/timer.h"
#include "runtime/ide/environment.h"
#include "runtime/user_control.h"

namespace cuescope {

class EventList : public runtime::UserControl<EventList, ide::IToolDocument, IEventListView> {
  public:
    static constexpr uint32_t kFallbackMs = 100;
    static constexpr int64_t kAltHeldContext = 0x20000000;

    EventList();
    static const host::InterfaceInfo& Interface();
    static const host::CoClassInfo* ClassInfo();

    // The combo: the kind name of the environment's selected component, then
    // the names of its designer's controls in collection order, skipping a
    // name that the prefix search finds already (a control array's second
    // element, or Text1 after Text10).
    void RefreshControls();
    host::Status ClearControls();
    // Shows the current control in the combo (without acting on the
    // combo's click), then lists its procedures.
    void SetCombo();
    host::Status EnableTimer();
    host::Status DisableTimer();
    // Lists the current control's procedures; nothing while the project runs.
    void RefreshList();
    // Lists the designer's own procedures (Form_Load, ...).
    void RefreshFormEvents();
    void ControlRemoved(host::ComPtr<host::IDispatch>& ctl);
    void ControlAdded(host::ComPtr<host::IDispatch>& ctl);
    host::Status GetNameAndIndex(std::u16string& sListItem, std::u16string& sName, int16_t& nIndex);

    // IToolDocument: the tool window the document's window stands in.
    void SetSite(platform::HWND parentWindow) override { parentWindow_ = parentWindow; }
    using runtime::UserControl<EventList, ide::IToolDocument, IEventListView>::SetSite;
    // IControl and IToolDocument: the window's new client size (twips).
    void Resize(int32_t width, int32_t height) override { Resized(width, height); }
    // IEventListView
    runtime::Form& Surface() override { return UserControlBase::Surface(); }

  protected:
    void Resize() override;
    // Alt + a letter goes to the environment's main window as a system key,
    // so its menu access keys work while the document has the focus.
    void KeyDown(int16_t& keyCode, int16_t shift) override;

  private:
    host::Status RefreshControlsOrFail();
    host::Status SetComboOrFail();
    host::Status ComboClick();
    host::Status ListClick();
    host::Status TimerTick();
    host::Status ResizeOrFail();
    host::Status ForwardAltKey(int16_t& keyCode, int16_t shift);
    // Makes the environment's selected component the active one; null (no
    // failure) when none is selected.
    host::Result<ide::VBComponent*> TakeSelectedComponent();
    // The listing both RefreshList and RefreshFormEvents make: the
    // procedures "Sub <name>_..." of the selected component, where `name`
    // is read anew before each search.
    template <class NameFn>
    host::Status ListProcedures(NameFn name);
    // The environment's main window, found once from the document's window.
    platform::HWND TopWindow();

    runtime::ComboBox* combo_ = nullptr;
    runtime::ListBox* list_ = nullptr;
    runtime::Timer* timer_ = nullptr;
    bool setting_ = false;  // true while the document itself sets the combo
    platform::HWND parentWindow_ = nullptr;
};

}  // namespace cuescope
