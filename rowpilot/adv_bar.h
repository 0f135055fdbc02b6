// AdvBar: the record navigation bar. Ten picture buttons move through the
// records of the recordset assigned to RecSet, add, edit, save, undo and
// delete a record and close the form; every operation is announced to the
// host by a before and an after event, Save, Undo and Delete can be vetoed,
// an add or edit can be bracketed in a transaction on the recordset's
// connection, and a failing save step is retried on its own.
//
// The bar talks to its recordset and connection late-bound, by member name,
// so any object with the classic recordset members will do. It keeps the
// host form's other controls locked while browsing and unlocks them for an
// add or edit, from one-letter flags in their Tag texts (the sweeps below).
// It is the data source of the form's bound controls: its default data
// member is the working recordset.
//
// Failures: Save and Delete trap their own failures as described at their
// handlers. Every other operation stops at the failing step; a click or hot
// key then reports the error through the run time's error box (a message
// box "Run-time error 'n':" with the description), as an untrapped error in
// an event procedure would be. Public methods return the error to their
// caller.
//
// Threads: the user-interface thread, as every control.
#pragma once

#include <array>
#include <string>

#include "host/data_source.h"
#include "host/events.h"
#include "runtime/controls.h"
#include "runtime/font.h"
#include "runtime/user_control.h"

namespace rowpilot {

// The enumerations of the type library.
enum CancelRetry : int32_t { zCancel = 0, zRetry = 1, zAutoRetry = 2 };
enum UpdateType : int32_t { zAdd = 0, zEdit = 1, zNone = 2 };
enum SavingMods : int32_t { zNavFlush = 0, zNormal = 1 };
enum CloseRecSet : int32_t { zYes = 0, zNo = 1 };
enum Transacted : int32_t { tYes = 0, tNo = 1 };

// Event identifiers of __AdvBar.
enum AdvBarEvent : host::DISPID {
    kQueryDelete = 1,
    kErrorHappend,
    kExitMe,
    kRecMoveBefore,
    kRecMoveAfter,
    kDeleteRecBefore,
    kDeleteRecAfter,
    kUndoRecBefore,
    kUndoRecAfter,
    kSaveRecBefore,
    kSaveRecAfter,
    kEditRecClickBefore,
    kEditRecClickAfter,
    kAddRecClickBefore,
    kAddRecClickAfter,
};

const host::InterfaceInfo& AdvBarEvents();

class AdvBar
    : public runtime::UserControl<AdvBar, host::IConnectionPointContainer, host::IDataSource> {
  public:
    // The buttons in table order (also the tab order).
    enum Button {
        cmdAddNew,
        cmdEdit,
        cmdSave,
        cmdUndo,
        cmdDelete,
        cmdTop,
        cmdPrev,
        cmdNext,
        cmdLast,
        cmdExit,
        kButtonCount
    };
    static constexpr int32_t kButtonWidth = 400, kButtonHeight = 345;

    AdvBar();
    ~AdvBar() override;
    static const host::InterfaceInfo& Interface();
    static const host::CoClassInfo* ClassInfo();

    // IConnectionPointContainer
    host::HRESULT FindConnectionPoint(const host::GUID& iid,
                                      host::IConnectionPoint** point) override;
    // IDataSource: the working recordset is the default member ("").
    host::ComPtr<host::IDispatch> GetDataMember(std::u16string_view member) override;

    runtime::CommandButton& ButtonAt(Button b) const { return *buttons_[b]; }

    // ---- properties ----
    int32_t GetBackColor() const { return backColor_; }
    void PutBackColor(int32_t v);
    int32_t GetForeColor() const { return foreColor_; }
    void PutForeColor(int32_t v);
    host::ComPtr<host::IDispatch> GetFont() const;
    host::Status PutRefFont(host::ComPtr<host::IDispatch> font);
    int16_t GetBackStyle() const { return backStyle_; }
    void PutBackStyle(int16_t v);
    int16_t GetBorderStyle() const { return borderStyle_; }
    void PutBorderStyle(int16_t v);
    // Refresh of the interface: asks for nothing.
    void RefreshBar() {}
    host::ComPtr<host::IDispatch> GetRecSet() const { return recSetValue_; }
    // Stores the object, makes it the working recordset and takes its
    // ActiveConnection as the connection.
    host::Status PutRefRecSet(host::ComPtr<host::IDispatch> recordset);
    // The bar's ten buttons as a collection (Count, Item by position or name).
    host::ComPtr<host::IDispatch> GetControls();
    bool GetEnabled() const;
    void PutEnabled(bool v);
    int32_t GetCloseRecsetOnExit() const { return closeRecsetOnExit_; }
    void PutCloseRecsetOnExit(int32_t v);
    int32_t GetIsTransacted() const { return isTransacted_; }
    void PutIsTransacted(int32_t v);
    int32_t GetModeOfSave() const { return modeOfSave_; }
    void PutModeOfSave(int32_t v);
    int32_t GetzUpdateMode() const { return updateMode_; }
    // Error 387 "Set not permitted" at design time.
    host::Status PutzUpdateMode(int32_t v);
    bool GetDeleteNotify() const { return deleteNotify_; }
    void PutDeleteNotify(bool v);
    int32_t GetContainerHwnd() const;
    bool GetHotKeys() const { return hotKeys_; }
    void PutHotKeys(bool v);

    // ---- public methods ----
    // The form-control sweeps: walk the parent form's controls, read each
    // one's Tag and set Enabled or call SetFocus by name. A member without
    // those members, or whose SetFocus fails, ends the sweep with its error.
    host::Status DisableControlInParent();
    host::Status EnableControlInParent(int16_t x);
    host::Status GetMyFocus();
    // The two layout toggles.
    void EnblDsbl();
    void ShowHide();

    // The bookmark remembered by AddNew ("xx" when there was no record).
    const host::Variant& AddBookmark() const { return addBookmark_; }

  protected:
    void InitProperties() override;
    host::Status ReadProperties(host::IPropertyBag* bag) override;
    host::Status WriteProperties(host::IPropertyBag* bag) override;
    void Show() override;
    void AccessKeyPress(int16_t key) override;

  private:
    // The operations behind the buttons.
    host::Status Move(Button which);
    host::Status MoveTop() { return Move(cmdTop); }
    host::Status MovePrev() { return Move(cmdPrev); }
    host::Status MoveNext() { return Move(cmdNext); }
    host::Status MoveLast() { return Move(cmdLast); }
    host::Status AddNew();
    host::Status Edit();
    host::Status Save();
    host::Status Undo();
    host::Status Delete();
    host::Status Exit();
    // The common end of AddNew and Edit: unlock the form's controls for the
    // mode, switch to the edit layout, record the mode, focus.
    host::Status EnterEditLayout(UpdateType mode);
    // Runs an operation started by the user; an error goes to the run
    // time's error box.
    void Run(host::Status (AdvBar::*operation)());
    host::Status RunSaveStep(int step, host::Variant& bookmark);
    host::Status ShowAtShow();

    // Late-bound calls on the recordset and the connection; a missing
    // object is error 91.
    host::Result<host::Variant> OnRecordset(std::u16string_view member, uint16_t kind,
                                            std::vector<host::Variant> args = {});
    host::Result<host::Variant> OnConnection(std::u16string_view member);
    host::Result<bool> RecordsetFlag(std::u16string_view member);
    host::Result<bool> RecordsetIsEmpty();
    void Fire(AdvBarEvent id, std::span<host::Variant> args = {});
    int Message(std::u16string text, uint32_t flags, std::u16string title = {});

    std::array<runtime::CommandButton*, kButtonCount> buttons_{};
    host::ComPtr<host::ConnectionPoint> events_;

    int32_t backColor_ = 0, foreColor_ = 0;
    host::ComPtr<runtime::Font> font_;
    int16_t backStyle_ = 0, borderStyle_ = 0;
    host::ComPtr<host::IDispatch> recSetValue_;  // the property's value
    host::ComPtr<host::IDispatch> recordset_;    // the working recordset
    host::ComPtr<host::IDispatch> connection_;
    int32_t closeRecsetOnExit_ = zYes, isTransacted_ = tYes, modeOfSave_ = zNavFlush;
    int32_t updateMode_ = zNone;
    bool deleteNotify_ = true, hotKeys_ = true, enabled_ = true;

    host::Variant addBookmark_;
    int16_t saveRetryCount_ = 0;
    int32_t firstSaveError_ = 0;
};

}  // namespace rowpilot
