// AdvBar: buttons and layouts, the operations, the sweeps, the properties.
#include "rowpilot/adv_bar.h"

#include <algorithm>

#include "platform/msgbox.h"
#include "platform/text.h"
#include "rowpilot/glyphs.h"
#include "rowpilot/like_pattern.h"

namespace rowpilot {

using host::ComPtr;
using host::IDispatch;
using host::Variant;

namespace {

// Used twice: to build the event interface and in FindConnectionPoint to recognise a request for
// it, so both must keep using this one constant.
const host::GUID kEventsIid = host::Guid("{e9e656d9-a744-4f29-8772-dec951a58858}");

// One row of the button table. The constructor uses the row number as the index into buttons_ and
// for ButtonGlyph, and the Button enumerators index the same array, so rows and enumerators must
// stay in the same order.
struct ButtonSpec {
    const char16_t* name;
    const char16_t* toolTip;
    // Left edge in twips before the constructor packs the row; the final position differs.
    int32_t designLeft;
    // Sets both Visible and Enabled at the start. EnblDsbl and ShowHide only invert what they
    // find, so this column decides which layout each later swap leads to.
    bool shown;
};

// clang-format off
constexpr ButtonSpec kButtons[AdvBar::kButtonCount] = {
    {u"cmdAddNew", u"Add New Record. ALT+A", 0, true},
    {u"cmdEdit", u"Edit this Record. ALT+E", 405, true},
    {u"cmdSave", u"Save Changes. ALT+S", 810, false},
    {u"cmdUndo", u"Undo Changes. ALT+U", 1215, false},
    {u"cmdDelete", u"Delete this Record. ALT+X", 1860, true},
    {u"cmdTop", u"Move to Top", 2460, true},
    {u"cmdPrev", u"Move to Previous Record", 2865, true},
    {u"cmdNext", u"Move to Next Record", 3270, true},
    {u"cmdLast", u"Move to Last", 3675, true},
    {u"cmdExit", u"Close this form. If you are in Edit mode, modifications will be discarded", 4320, true},
};
// clang-format on

constexpr char16_t kSaveFailureTail[] =
    u"\r\r(For Developers: Use ErrorHappend Event to Automate Error Handeling)\r"
    u"If you still have got a problem, Contact your System Administrator";

// The property dispatch identifiers, for the change notifications.
constexpr host::DISPID kDispBackColor = static_cast<host::DISPID>(0x6803000Eu);
constexpr host::DISPID kDispForeColor = static_cast<host::DISPID>(0x6803000Du);
constexpr host::DISPID kDispFont = static_cast<host::DISPID>(0x6803000Cu);
constexpr host::DISPID kDispBackStyle = static_cast<host::DISPID>(0x6803000Bu);
constexpr host::DISPID kDispBorderStyle = static_cast<host::DISPID>(0x6803000Au);
constexpr host::DISPID kDispRefresh = static_cast<host::DISPID>(0x60030018u);
constexpr host::DISPID kDispRecSet = static_cast<host::DISPID>(0x68030009u);
constexpr host::DISPID kDispControls = static_cast<host::DISPID>(0x68030008u);
constexpr host::DISPID kDispDisable = static_cast<host::DISPID>(0x6003001Fu);
constexpr host::DISPID kDispEnable = static_cast<host::DISPID>(0x60030020u);
constexpr host::DISPID kDispEnblDsbl = static_cast<host::DISPID>(0x60030021u);
constexpr host::DISPID kDispShowHide = static_cast<host::DISPID>(0x60030022u);
constexpr host::DISPID kDispGetMyFocus = static_cast<host::DISPID>(0x60030023u);
constexpr host::DISPID kDispEnabled = static_cast<host::DISPID>(0x68030007u);
constexpr host::DISPID kDispCloseRecsetOnExit = static_cast<host::DISPID>(0x68030006u);
constexpr host::DISPID kDispIsTransacted = static_cast<host::DISPID>(0x68030005u);
constexpr host::DISPID kDispModeOfSave = static_cast<host::DISPID>(0x68030004u);
constexpr host::DISPID kDispzUpdateMode = static_cast<host::DISPID>(0x68030003u);
constexpr host::DISPID kDispDeleteNotify = static_cast<host::DISPID>(0x68030002u);
constexpr host::DISPID kDispContainerHwnd = static_cast<host::DISPID>(0x68030001u);
constexpr host::DISPID kDispHotKeys = static_cast<host::DISPID>(0x68030000u);

// Makes a new font object on each call, so two fonts built from one description are still
// different pointers. ReadProperties depends on this when it compares by pointer, while
// WriteProperties asks SameAs instead.
ComPtr<runtime::Font> FontOf(const host::FontDescription& d) {
    auto font = host::MakeObject<runtime::Font>(d.name, d.size, d.bold);
    font->SetItalic(d.italic);
    font->SetUnderline(d.underline);
    font->SetStrikethrough(d.strikethrough);
    font->SetWeight(d.weight);
    font->SetCharset(d.charset);
    return font;
}

}  // namespace

// The description of the event interface, built on the first call and kept for the rest of the
// program, so the reference stays valid for connection points and sinks that hold on to it.
const host::InterfaceInfo& AdvBarEvents() {
    using host::Arg;
    static const host::InterfaceInfo info = [] {
        // Event arguments are declared by reference so that a handler can change them; the
        // operations read their own locals again once Fire returns.
        const host::VarType kBoolRef = host::VT_BOOL | host::VT_BYREF;
        const host::VarType kShortRef = host::VT_I2 | host::VT_BYREF;
        const std::vector<std::pair<Arg, host::VarType>> mouse = {
            {Arg(u"Button"), kShortRef},
            {Arg(u"Shift"), kShortRef},
            {Arg(u"X"), host::VT_R4 | host::VT_BYREF},
            {Arg(u"Y"), host::VT_R4 | host::VT_BYREF}};
        // The event names are part of the contract, spelling included. EventSink looks for a
        // Python method named "On" plus the event name, such as OnErrorHappend, and silently
        // ignores an event whose method it does not find.
        return host::InterfaceBuilder<void>(u"__AdvBar", kEventsIid, host::kSource)
            .Event(u"QueryDelete", kQueryDelete,
                   {{Arg(u"DeleteIt"), kBoolRef},
                    {Arg(u"DeleteMessege"), host::VT_BSTR | host::VT_BYREF}})
            .Event(u"ErrorHappend", kErrorHappend,
                   {{Arg(u"InModule"), host::VT_VARIANT | host::VT_BYREF},
                    {Arg(u"ErrNumber"), host::VT_VARIANT | host::VT_BYREF},
                    {Arg(u"ErrCancRet"), host::VT_I4 | host::VT_BYREF}})
            .Event(u"ExitMe", kExitMe, {})
            .Event(u"RecMoveBefore", kRecMoveBefore, {})
            .Event(u"RecMoveAfter", kRecMoveAfter, {})
            .Event(u"DeleteRecBefore", kDeleteRecBefore, {})
            .Event(u"DeleteRecAfter", kDeleteRecAfter, {})
            .Event(u"UndoRecBefore", kUndoRecBefore, {{Arg(u"UndoIt"), kBoolRef}})
            .Event(u"UndoRecAfter", kUndoRecAfter, {})
            .Event(u"SaveRecBefore", kSaveRecBefore, {{Arg(u"SaveIt"), kBoolRef}})
            .Event(u"SaveRecAfter", kSaveRecAfter, {})
            .Event(u"EditRecClickBefore", kEditRecClickBefore, {})
            .Event(u"EditRecClickAfter", kEditRecClickAfter, {})
            .Event(u"AddRecClickBefore", kAddRecClickBefore, {})
            .Event(u"AddRecClickAfter", kAddRecClickAfter, {})
            .Event(u"Click", 16, {})
            .Event(u"DblClick", 17, {})
            .Event(u"KeyDown", 18, {{Arg(u"KeyCode"), kShortRef}, {Arg(u"Shift"), kShortRef}})
            .Event(u"KeyPress", 19, {{Arg(u"KeyAscii"), kShortRef}})
            .Event(u"KeyUp", 20, {{Arg(u"KeyCode"), kShortRef}, {Arg(u"Shift"), kShortRef}})
            .Event(u"MouseDown", 21, mouse)
            .Event(u"MouseMove", 22, mouse)
            .Event(u"MouseUp", 23, mouse)
            .Build();
    }();
    return info;
}

// ---- construction and start-up packing -----------------------------------------

AdvBar::AdvBar() : events_(host::MakeObject<host::ConnectionPoint>(AdvBarEvents())) {
    runtime::Form& surface = Surface();
    // The buttons are first placed at their design positions; the overlap of add with save and
    // edit with undo is made at the end, from those positions.
    for (int i = 0; i < kButtonCount; ++i) {
        const ButtonSpec& spec = kButtons[i];
        runtime::CommandButton* b = *surface.Add<runtime::CommandButton>(spec.name);
        b->Move(spec.designLeft, 0, kButtonWidth, kButtonHeight);
        b->SetCaption(u"");
        b->SetStyle(1);
        b->SetPicture(ButtonGlyph(i));
        b->SetToolTipText(spec.toolTip);
        b->SetVisible(spec.shown);
        b->SetEnabled(spec.shown);
        buttons_[static_cast<size_t>(i)] = b;
    }
    // Clicks go through Run, so the bar's Enabled property is honoured and a failed operation is
    // shown to the user, since a click has no caller to return a Status to.
    auto on = [this](Button b, host::Status (AdvBar::*operation)()) {
        buttons_[b]->events.Click = [this, operation] { Run(operation); };
    };
    on(cmdAddNew, &AdvBar::AddNew);
    on(cmdEdit, &AdvBar::Edit);
    on(cmdSave, &AdvBar::Save);
    on(cmdUndo, &AdvBar::Undo);
    on(cmdDelete, &AdvBar::Delete);
    on(cmdExit, &AdvBar::Exit);
    on(cmdTop, &AdvBar::MoveTop);
    on(cmdPrev, &AdvBar::MovePrev);
    on(cmdNext, &AdvBar::MoveNext);
    on(cmdLast, &AdvBar::MoveLast);
    // These are the letters AccessKeyPress compares against, in lower case; a letter added to one
    // place needs its counterpart in the other.
    SetAccessKeys(u"aesux");

    // The add and edit buttons share the save and undo buttons' slots; the
    // row then starts 90 twips from the bar's left edge.
    buttons_[cmdAddNew]->SetLeft(buttons_[cmdSave]->Left());
    // With the table's numbers, add moves from 0 to 810 and edit from 405 to 1215. The offset is
    // then 810, so add and save end at 90, edit and undo at 495, delete at 1140 and exit at 3600.
    buttons_[cmdEdit]->SetLeft(buttons_[cmdUndo]->Left());
    // Read once before the loop, because the loop moves cmdAddNew too and its position would no
    // longer give the original offset.
    const int32_t leftOffset = buttons_[cmdAddNew]->Left();
    for (runtime::CommandButton* b : buttons_) b->SetLeft(b->Left() - leftOffset + 90);
}

// A client may still hold the connection point it got from FindConnectionPoint, so the point can
// outlive the bar. Its sinks are therefore disconnected here and not left to the point's own end.
AdvBar::~AdvBar() {
    events_->DisconnectAll();
}

// Follows the COM rules for an out parameter: a null pointer is refused, and the result is cleared
// before the interface is checked, so the caller never reads a stale pointer after a failure.
host::HRESULT AdvBar::FindConnectionPoint(const host::GUID& iid, host::IConnectionPoint** point) {
    if (!point) return host::E_POINTER;
    *point = nullptr;
    if (iid != kEventsIid) return host::CONNECT_E_NOCONNECTION;
    // This reference belongs to the caller, who must release it; events_ keeps its own.
    events_->AddRef();
    *point = events_.get();
    return host::S_OK;
}

// The bar offers its recordset as the unnamed data member only; asking for a member by name gives
// a null pointer.
ComPtr<IDispatch> AdvBar::GetDataMember(std::u16string_view member) {
    return member.empty() ? recordset_ : ComPtr<IDispatch>();
}

// ---- helpers ---------------------------------------------------------------------

void AdvBar::Fire(AdvBarEvent id, std::span<Variant> args) {
    // Save, Undo and Delete pass references to their own locals here and read them on the next
    // line, so the sinks must have finished by the time this returns.
    events_->Fire(id, args);
}

int AdvBar::Message(std::u16string text, uint32_t flags, std::u16string title) {
    return platform::MessageBox(ContainerHwnd(), std::move(text), std::move(title), flags);
}

// The single route to the recordset, called by member name. A missing recordset becomes an "object
// not set" error here, so callers need no null test of their own. Any kind other than a property
// get or put is treated as a method call.
host::Result<Variant> AdvBar::OnRecordset(std::u16string_view member, uint16_t kind,
                                          std::vector<Variant> args) {
    if (!recordset_) return host::RuntimeError(host::kErrObjectNotSet);
    if (kind == host::DISPATCH_PROPERTYGET)
        return host::GetProperty(recordset_.get(), member, std::move(args));
    if (kind == host::DISPATCH_PROPERTYPUT) {
        // A put takes its value from the first argument, so the caller must pass at least one;
        // front() on an empty vector is undefined. Success gives back an empty Variant.
        host::Status put = host::PutProperty(recordset_.get(), member, std::move(args.front()));
        if (!put) return put.error();
        return Variant();
    }
    return host::CallMethod(recordset_.get(), member, std::move(args));
}

// Used for the transaction calls BeginTrans, CommitTrans and RollbackTrans. The connection comes
// from the recordset in PutRefRecSet; without one the call fails with "object not set".
host::Result<Variant> AdvBar::OnConnection(std::u16string_view member) {
    if (!connection_) return host::RuntimeError(host::kErrObjectNotSet);
    return host::CallMethod(connection_.get(), member);
}

host::Result<bool> AdvBar::RecordsetFlag(std::u16string_view member) {
    host::Result<Variant> v = OnRecordset(member, host::DISPATCH_PROPERTYGET);
    if (!v) return v.error();
    return host::ToBool(*v);
}

// A recordset is empty when BOF and EOF are both true. With BOF true and EOF false the position is
// merely before the first record, so the answer is false. EOF is not read when BOF is already
// false.
host::Result<bool> AdvBar::RecordsetIsEmpty() {
    host::Result<bool> bof = RecordsetFlag(u"BOF");
    if (!bof) return bof;
    if (!*bof) return false;
    return RecordsetFlag(u"EOF");
}

// The entry for clicks and access keys. A disabled bar ignores them, cmdExit included, and an
// error is shown instead of returned. Operations that call each other, as Save calls Undo, bypass
// this and pass the Status on.
void AdvBar::Run(host::Status (AdvBar::*operation)()) {
    if (!GetEnabled()) return;
    host::Status done = (this->*operation)();
    if (!done) runtime::ShowRuntimeError(ContainerHwnd(), done.error());
}

// ---- layouts -----------------------------------------------------------------------

void AdvBar::EnblDsbl() {
    // Inverts each button and does not set a fixed state, so a second call restores the first
    // layout; Undo relies on that when it is vetoed. cmdExit is left out and stays usable in both
    // layouts.
    for (Button b :
         {cmdAddNew, cmdEdit, cmdSave, cmdUndo, cmdDelete, cmdTop, cmdPrev, cmdNext, cmdLast})
        buttons_[b]->SetEnabled(!buttons_[b]->Enabled());
    Refresh();
}

void AdvBar::ShowHide() {
    // Add and save share one slot, edit and undo the other. Since each pair starts with one button
    // shown, inverting all four keeps exactly one visible per slot. Call it together with
    // EnblDsbl, or visible buttons end up disabled.
    for (Button b : {cmdAddNew, cmdEdit, cmdSave, cmdUndo})
        buttons_[b]->SetVisible(!buttons_[b]->Visible());
    Refresh();
}

// ---- sweeps ---------------------------------------------------------------------------

namespace {

// Reads the Tag by name, so it works for controls of different classes. An error is passed back
// and ends the sweep that asked for it.
host::Result<std::u16string> TagOf(IDispatch* control) {
    host::Result<Variant> tag = host::GetProperty(control, u"Tag");
    if (!tag) return tag.error();
    return host::ToStr(*tag);
}

// Whether the control's Tag, read by name, holds `letter` as a flag.
host::Result<bool> TagHolds(IDispatch* control, char16_t letter) {
    host::Result<std::u16string> tag = TagOf(control);
    if (!tag) return tag.error();
    return HasFlag(*tag, letter);
}

}  // namespace

// Disables the controls around the bar, except those whose Tag holds O. The sweep stops at the
// first error, and controls handled before it stay disabled.
host::Status AdvBar::DisableControlInParent() {
    for (const host::SiblingInfo& member : ParentControls()) {
        host::Result<bool> always = TagHolds(member.object.get(), u'O');
        if (!always) return always.error();
        if (*always) continue;
        if (host::Status s = host::PutProperty(member.object.get(), u"Enabled", Variant(false)); !s)
            return s;
    }
    return {};
}

// The argument is 0 for adding and 1 for editing, as EnterEditLayout passes it; other values do
// nothing. A control tagged A is skipped in both cases, one tagged N only when editing. So an N
// control opens for a new record but is left as it was for an existing one.
host::Status AdvBar::EnableControlInParent(int16_t x) {
    if (x != 0 && x != 1) return {};
    for (const host::SiblingInfo& member : ParentControls()) {
        host::Result<bool> skip = TagHolds(member.object.get(), u'A');
        // N is looked up only if the first test succeeded and found no A. The result goes into the
        // same variable, so the one error check below covers both reads.
        if (skip && !*skip && x == 1) skip = TagHolds(member.object.get(), u'N');
        if (!skip) return skip.error();
        if (*skip) continue;
        if (host::Status s = host::PutProperty(member.object.get(), u"Enabled", Variant(true)); !s)
            return s;
    }
    return {};
}

// Moves the focus to the controls whose Tag holds F. The loop does not stop at the first match:
// with two enabled ones, SetFocus is called on both, in the order of ParentControls.
host::Status AdvBar::GetMyFocus() {
    for (const host::SiblingInfo& member : ParentControls()) {
        host::Result<bool> focus = TagHolds(member.object.get(), u'F');
        if (!focus) return focus.error();
        if (!*focus) continue;
        // Disabled controls are passed over, which is why EnterEditLayout enables the controls
        // before it calls this.
        host::Result<Variant> enabled = host::GetProperty(member.object.get(), u"Enabled");
        if (!enabled) return enabled.error();
        host::Result<bool> on = host::ToBool(*enabled);
        if (!on) return on.error();
        if (!*on) continue;
        if (host::Result<Variant> f = host::CallMethod(member.object.get(), u"SetFocus"); !f)
            return f.error();
    }
    return {};
}

// Prepares the form when the bar is shown: controls whose names mark them as bars get the O flag,
// then everything without that flag is disabled. The flags must come first, or the sweep would
// disable the bars as well.
host::Status AdvBar::ShowAtShow() {
    for (const host::SiblingInfo& member : ParentControls()) {
        bool bar = true;
        // The three letters are tested one by one, and nothing checks that they stand together or
        // in this order.
        for (char16_t letter : {u'B', u'a', u'r'}) {
            host::Result<bool> has = HasFlag(member.name, letter);
            if (!has) return has.error();
            bar = bar && *has;
        }
        if (!bar) continue;
        host::Result<std::u16string> tag = TagOf(member.object.get());
        if (!tag) return tag.error();
        // A Tag that already holds O is left alone, so showing the bar again does not append
        // another one. Otherwise the letter is added at the end and the flags already there are
        // kept.
        host::Result<bool> always = HasFlag(*tag, u'O');
        if (!always) return always.error();
        if (*always) continue;
        if (host::Status s = host::PutProperty(member.object.get(), u"Tag", Variant(*tag + u"O"));
            !s)
            return s;
    }
    return DisableControlInParent();
}

void AdvBar::Show() {
    // In design mode nothing is swept, so the Tag and Enabled values the designer set on the
    // form's controls are not changed.
    if (!Ambient().userMode) return;
    if (host::Status s = ShowAtShow(); !s) runtime::ShowRuntimeError(ContainerHwnd(), s.error());
}

// ---- operations ---------------------------------------------------------------------

host::Status AdvBar::Move(Button which) {
    // The emptiness test comes before the event, so handlers hear nothing of a move that cannot
    // happen. After that, kRecMoveBefore fires even if the move fails, while kRecMoveAfter fires
    // only on success.
    host::Result<bool> empty = RecordsetIsEmpty();
    if (!empty) return empty.error();
    if (*empty) {
        Message(u"There is no record in the File", platform::MB_OK);
        return {};
    }
    Fire(kRecMoveBefore);
    const char16_t* move = which == cmdTop    ? u"MoveFirst"
                           : which == cmdLast ? u"MoveLast"
                           : which == cmdPrev ? u"MovePrevious"
                                              : u"MoveNext";
    if (auto r = OnRecordset(move, host::DISPATCH_METHOD); !r) return r.error();
    // Single steps can run off either end. From the first record MovePrevious leaves BOF true, and
    // MoveFirst then brings the position back to that record; MoveNext and EOF work the same way
    // with MoveLast.
    if (which == cmdPrev || which == cmdNext) {
        host::Result<bool> beyond = RecordsetFlag(which == cmdPrev ? u"BOF" : u"EOF");
        if (!beyond) return beyond.error();
        if (*beyond) {
            auto r =
                OnRecordset(which == cmdPrev ? u"MoveFirst" : u"MoveLast", host::DISPATCH_METHOD);
            if (!r) return r.error();
        }
    }
    Fire(kRecMoveAfter);
    return {};
}

// Remembers where the user was, starts a transaction if wanted, adds the record and switches to
// the edit layout. Save or Undo ends what this begins.
host::Status AdvBar::AddNew() {
    host::Result<bool> bof = RecordsetFlag(u"BOF");
    if (!bof) return bof.error();
    // If BOF is already true the answer is known, and EOF is not read.
    host::Result<bool> eof = *bof ? host::Result<bool>(true) : RecordsetFlag(u"EOF");
    if (!eof) return eof.error();
    if (*bof || *eof) {
        // Marks that there was no current record to return to; Undo compares against this same
        // text, so the two must agree.
        addBookmark_ = Variant(u"xx");
    } else {
        // The bookmark must be read before the recordset's AddNew, which makes the new record the
        // current one.
        host::Result<Variant> mark = OnRecordset(u"Bookmark", host::DISPATCH_PROPERTYGET);
        if (!mark) return mark.error();
        addBookmark_ = *mark;
    }
    Fire(kAddRecClickBefore);
    // The transaction opens before the record is added, so that the rollback in Undo covers the
    // addition.
    if (isTransacted_ == tYes)
        if (auto r = OnConnection(u"BeginTrans"); !r) return r.error();
    if (auto r = OnRecordset(u"AddNew", host::DISPATCH_METHOD); !r) return r.error();
    if (host::Status s = EnterEditLayout(zAdd); !s) return s;
    Fire(kAddRecClickAfter);
    return {};
}

// The common second half of AddNew and Edit. The controls are enabled before the focus is set, and
// the mode is stored before GetMyFocus, so code that runs on the focus change already sees it.
host::Status AdvBar::EnterEditLayout(UpdateType mode) {
    if (host::Status s = EnableControlInParent(mode == zAdd ? 0 : 1); !s) return s;
    EnblDsbl();
    ShowHide();
    updateMode_ = mode;
    return GetMyFocus();
}

host::Status AdvBar::Edit() {
    host::Result<bool> empty = RecordsetIsEmpty();
    if (!empty) return empty.error();
    if (*empty) {
        Message(u"There is no current record", platform::MB_OK);
        return {};
    }
    // Here the transaction begins before the event fires, so work a handler does on the same
    // connection falls inside it. AddNew has the opposite order.
    if (isTransacted_ == tYes)
        if (auto r = OnConnection(u"BeginTrans"); !r) return r.error();
    Fire(kEditRecClickBefore);
    if (host::Status s = EnterEditLayout(zEdit); !s) return s;
    Fire(kEditRecClickAfter);
    return {};
}

// The steps of Save after the veto, one failure-prone statement each, so
// that a retry repeats exactly the statement that failed.
host::Status AdvBar::RunSaveStep(int step, Variant& bookmark) {
    // A step that does not apply returns success at once and Save moves on. Without flushing and
    // without a transaction, steps 0, 5, 6, 7, 8 and 9 are the ones that do something.
    const bool flush = modeOfSave_ == zNavFlush;
    host::Result<Variant> r = Variant();
    switch (step) {
        case 0: r = OnRecordset(u"Update", host::DISPATCH_METHOD); break;
        case 1:
            if (!flush) return {};
            r = OnRecordset(u"Bookmark", host::DISPATCH_PROPERTYGET);
            // The bookmark lives in Save, not here, so it survives while steps 2 and 3 are
            // repeated. Step 2 moves to the last record and step 3 uses the bookmark to come back.
            if (r) bookmark = *r;
            break;
        case 2:
            if (!flush) return {};
            r = OnRecordset(u"MoveLast", host::DISPATCH_METHOD);
            break;
        case 3:
            if (!flush) return {};
            r = OnRecordset(u"Bookmark", host::DISPATCH_PROPERTYPUT, {bookmark});
            break;
        case 4:
            if (isTransacted_ != tYes) return {};
            r = OnConnection(u"CommitTrans");
            break;
        case 5: return DisableControlInParent();
        // Steps 6 and 7 invert the layout, so running one twice would undo it. They always report
        // success and are therefore never repeated.
        case 6: EnblDsbl(); return {};
        case 7: ShowHide(); return {};
        case 8: updateMode_ = zNone; return {};
        // Step 9, the last. The event fires after the layout and mode have been reset, so a
        // handler finds the bar in its browsing state.
        default: Fire(kSaveRecAfter); return {};
    }
    if (!r) return r.error();
    return {};
}

// Runs the steps of RunSaveStep in order, repeating a failed one until it succeeds, a handler
// decides otherwise or the attempts run out.
host::Status AdvBar::Save() {
    // Must match RunSaveStep, whose cases 0 to 8 and default make ten. A larger number would fire
    // the final event more than once.
    constexpr int kSteps = 10;
    saveRetryCount_ = 1;
    host::VARIANT_BOOL saveIt = host::VARIANT_TRUE;
    Variant args[] = {Variant::BoolByRef(&saveIt)};
    Fire(kSaveRecBefore, args);
    // Any value other than VARIANT_TRUE, which is -1, counts as a veto. Delete is different: there
    // only VARIANT_FALSE stops the operation.
    if (saveIt != host::VARIANT_TRUE) {
        updateMode_ = zNone;
        return {};
    }
    Variant bookmark;
    for (int step = 0; step < kSteps;) {
        host::Status done = RunSaveStep(step, bookmark);
        if (done) {
            ++step;
            continue;
        }
        // The failure handler.
        if (saveRetryCount_ == 1) firstSaveError_ = done.error().number;
        Variant inModule(u"SAVE");
        Variant errNumber(done.error().number);
        // The answer assumed when no handler changes it: try the step again.
        int32_t errCancRet = zAutoRetry;
        Variant event[] = {Variant::ByRef(&inModule), Variant::ByRef(&errNumber),
                           Variant::ByRef(&errCancRet)};
        Fire(kErrorHappend, event);
        // Counts failures over the whole save, not per step. It starts at 1, so the first failure
        // makes it 2 and the nineteenth makes it 20, which ends the silent repeats and brings up
        // the message.
        ++saveRetryCount_;
        if (errCancRet == zCancel) return Undo();
        // Gives control back to the user. Only steps 0 to 5 can fail, and the layout changes after
        // them, so the bar is still in its edit layout and Save can be pressed again. That starts
        // over from step 0 with a fresh count.
        if (errCancRet == zRetry) return {};
        if (saveRetryCount_ < 20) continue;  // the failing step again
        // Setting the error number back gives the description the run time
        // has for that number.
        const std::u16string description = host::StandardDescription(firstSaveError_);
        const int answer = Message(description + kSaveFailureTail, platform::MB_RETRYCANCEL);
        if (answer == platform::IDRETRY) return {};
        if (host::Status undone = Undo(); !undone) return undone;
        Message(u"Transaction Reverted", platform::MB_OK);
        return {};
    }
    return {};
}

// Drops the pending edit and returns the bar to browsing. Save calls it on cancel and Exit when an
// edit is still open.
host::Status AdvBar::Undo() {
    // The layout and mode change before the question is put, so a handler of kUndoRecBefore sees
    // the bar as already browsing. A veto inverts both again and puts the saved mode back.
    EnblDsbl();
    ShowHide();
    // Kept for two uses: restoring the mode after a veto, and telling an abandoned addition from
    // an abandoned edit further down.
    const int32_t oldMode = updateMode_;
    updateMode_ = zNone;
    host::VARIANT_BOOL undoIt = host::VARIANT_TRUE;
    Variant args[] = {Variant::BoolByRef(&undoIt)};
    Fire(kUndoRecBefore, args);
    if (undoIt != host::VARIANT_TRUE) {
        EnblDsbl();
        ShowHide();
        updateMode_ = oldMode;
        return {};
    }
    if (auto r = OnRecordset(u"Cancel", host::DISPATCH_METHOD); !r) return r.error();
    if (auto r = OnRecordset(u"CancelUpdate", host::DISPATCH_METHOD); !r) return r.error();
    if (isTransacted_ == tYes)
        if (auto r = OnConnection(u"RollbackTrans"); !r) return r.error();
    if (host::Status s = DisableControlInParent(); !s) return s;
    Fire(kUndoRecAfter);
    // False when AddNew found no current record and stored its marker instead of a bookmark.
    const bool hadRecord = !(addBookmark_.vt() == host::VT_BSTR && addBookmark_.Str() == u"xx");
    // Only an addition moved away from the user's record, so only then is the position restored.
    // Cancelling an edit stays where it is.
    if (hadRecord && oldMode == zAdd)
        if (auto r = OnRecordset(u"Bookmark", host::DISPATCH_PROPERTYPUT, {addBookmark_}); !r)
            return r.error();
    updateMode_ = zNone;
    return {};
}

// Asks the handlers, then the user, and deletes the current record. The position ends on the first
// remaining record, not on a neighbour of the deleted one.
host::Status AdvBar::Delete() {
    host::VARIANT_BOOL deleteIt = host::VARIANT_TRUE;
    // Filled by a handler and used for either outcome: as the explanation of a veto, or as the
    // notice after a successful deletion.
    std::u16string deleteMessege;
    Variant query[] = {Variant::BoolByRef(&deleteIt), Variant::ByRef(&deleteMessege)};
    Fire(kQueryDelete, query);
    if (deleteIt == host::VARIANT_FALSE) {
        if (!deleteMessege.empty())
            Message(deleteMessege, platform::MB_OK | platform::MB_ICONINFORMATION, u"Not Deleted");
        return {};
    }
    Fire(kDeleteRecBefore);
    // Every failure from here on goes to the handler at the end.
    auto body = [&]() -> host::Status {
        // Starts as yes, so that with DeleteNotify off the deletion goes ahead without a question.
        int answer = platform::IDYES;
        if (deleteNotify_)
            answer = Message(u"Press YES to delete current record", platform::MB_YESNO);
        // Declining counts as success. kDeleteRecBefore has already fired by then, and
        // kDeleteRecAfter will not follow.
        if (answer != platform::IDYES) return {};
        host::Result<Variant> doomed = OnRecordset(u"Bookmark", host::DISPATCH_PROPERTYGET);
        if (!doomed) return doomed.error();
        // Finds the landing place before deleting. With records A, B and C, deleting B lands on A.
        // Deleting A finds that the first record is the doomed one, so it moves on and lands on B.
        if (auto r = OnRecordset(u"MoveFirst", host::DISPATCH_METHOD); !r) return r.error();
        host::Result<Variant> landing = OnRecordset(u"Bookmark", host::DISPATCH_PROPERTYGET);
        if (!landing) return landing.error();
        bool land = true;
        if (*landing == *doomed) {
            if (auto r = OnRecordset(u"MoveNext", host::DISPATCH_METHOD); !r) return r.error();
            // The doomed record is the only one: after it nothing is left
            // to land on, and the recordset ends empty.
            host::Result<bool> eof = RecordsetFlag(u"EOF");
            if (!eof) return eof.error();
            land = !*eof;
            if (land) {
                landing = OnRecordset(u"Bookmark", host::DISPATCH_PROPERTYGET);
                if (!landing) return landing.error();
            }
        }
        // The search above moved the current record, so the doomed one must be made current again
        // before Delete is called.
        if (auto r = OnRecordset(u"Bookmark", host::DISPATCH_PROPERTYPUT, {*doomed}); !r)
            return r.error();
        if (auto r = OnRecordset(u"Delete", host::DISPATCH_METHOD, {Variant(int32_t{1})}); !r)
            return r.error();
        if (auto r = OnRecordset(u"UpdateBatch", host::DISPATCH_METHOD, {Variant(int32_t{3})}); !r)
            return r.error();
        if (land)
            if (auto r = OnRecordset(u"Bookmark", host::DISPATCH_PROPERTYPUT, {*landing}); !r)
                return r.error();
        if (!deleteMessege.empty())
            Message(deleteMessege, platform::MB_OK | platform::MB_ICONSTOP, u"Deleted");
        Fire(kDeleteRecAfter);
        return {};
    };
    // Errors inside the body are turned into one of the two messages below and not returned, so
    // Run does not show a second box for the same failure.
    if (body()) return {};
    host::Result<bool> empty = RecordsetIsEmpty();
    // If the emptiness test itself fails, the second message is shown.
    if (empty && *empty)
        Message(u"There is NO Record to Delete", platform::MB_OK | platform::MB_ICONINFORMATION);
    else
        Message(u"Record is probably being edited\rDebug code in detail",
                platform::MB_OK | platform::MB_ICONINFORMATION);
    return {};
}

host::Status AdvBar::Exit() {
    Fire(kExitMe);
    // A visible undo button is the sign that an edit is open. It is undone first, since the
    // recordset may be closed next, and an error in undoing keeps the form open.
    if (buttons_[cmdUndo]->Visible())
        if (host::Status s = Undo(); !s) return s;
    if (closeRecsetOnExit_ == zYes)
        if (auto r = OnRecordset(u"Close", host::DISPATCH_METHOD); !r) return r.error();
    // Comes last, because unloading the form ends the bar's surroundings; nothing here uses the
    // bar after it.
    if (runtime::Form* form = ParentForm()) form->Unload();
    return {};
}

void AdvBar::AccessKeyPress(int16_t key) {
    // The keys act only while HotKeys is on, and Run then checks the bar's Enabled property as
    // well.
    if (!hotKeys_) return;
    const char16_t c = static_cast<char16_t>(key);
    // The code matches one letter at most, so one operation at most runs, even though it changes
    // which buttons are visible for the tests below.
    if (c == u'a' && buttons_[cmdAddNew]->Visible()) Run(&AdvBar::AddNew);
    if (c == u'e' && buttons_[cmdEdit]->Visible()) Run(&AdvBar::Edit);
    if (c == u's' && buttons_[cmdSave]->Visible()) Run(&AdvBar::Save);
    if (c == u'u' && buttons_[cmdUndo]->Visible()) Run(&AdvBar::Undo);
    // Delete is never hidden by ShowHide, so Enabled is what tells whether it is available;
    // EnblDsbl turns it off during an edit.
    if (c == u'x' && buttons_[cmdDelete]->Enabled()) Run(&AdvBar::Delete);
}

// ---- properties ----------------------------------------------------------------------

void AdvBar::PutBackColor(int32_t v) {
    // The value is stored before the notification, as in the other setters, so that a host reading
    // the property in response gets the new one.
    backColor_ = v;
    State().PropertyChanged(kDispBackColor);
}
void AdvBar::PutForeColor(int32_t v) {
    foreColor_ = v;
    State().PropertyChanged(kDispForeColor);
}
ComPtr<IDispatch> AdvBar::GetFont() const {
    return font_ ? ComPtr<IDispatch>(font_->AsDispatch()) : ComPtr<IDispatch>();
}
host::Status AdvBar::PutRefFont(ComPtr<IDispatch> font) {
    // A font object of this run time, whatever interface it came through.
    runtime::Font* ours = font ? dynamic_cast<runtime::Font*>(font.get()) : nullptr;
    // Refuses both a null pointer and a font object of another implementation, leaving the present
    // font in place.
    if (!ours) return host::RuntimeError(host::kErrInvalidPropertyValue);
    // Shares the caller's object and makes no copy, so later changes to that font also affect the
    // bar.
    font_ = ComPtr<runtime::Font>(ours);
    State().PropertyChanged(kDispFont);
    return {};
}
void AdvBar::PutBackStyle(int16_t v) {
    backStyle_ = v;
    State().PropertyChanged(kDispBackStyle);
}
void AdvBar::PutBorderStyle(int16_t v) {
    borderStyle_ = v;
    State().PropertyChanged(kDispBorderStyle);
}

host::Status AdvBar::PutRefRecSet(ComPtr<IDispatch> recordset) {
    // Two references are kept: recSetValue_ is what the property bag saves and loads, recordset_
    // is what the operations work on.
    recSetValue_ = recordset;
    recordset_ = recordset;
    // Cleared first, so that a null recordset, or one whose connection cannot be read, does not
    // leave the bar using the previous recordset's connection.
    connection_ = ComPtr<IDispatch>();
    if (recordset_) {
        host::Result<Variant> connection = host::GetProperty(recordset_.get(), u"ActiveConnection");
        if (!connection) return connection.error();
        // The connection must arrive as an object, since the transaction methods are called on it.
        if (connection->vt() != host::VT_DISPATCH)
            return host::RuntimeError(host::kErrTypeMismatch);
        connection_ = connection->Dispatch();
    }
    State().PropertyChanged(kDispRecSet);
    return {};
}

namespace {

// The bar's own controls, its ten buttons, as a collection: Count, and Item
// by position from 0 or by name (the default member).
class ButtonCollection : public host::DispatchObject<ButtonCollection> {
  public:
    explicit ButtonCollection(std::vector<runtime::Control*> controls)
        : controls_(std::move(controls)) {}
    static const host::InterfaceInfo& Interface() {
        static const host::InterfaceInfo info =
            host::InterfaceBuilder<ButtonCollection>(
                u"Controls", host::Guid("{9A982597-B899-40F1-8A47-818EE3713FBF}"))
                .Get(u"Item", host::DISPID_VALUE, &ButtonCollection::Item, {host::Arg(u"Index")})
                .Get(u"Count", 1, &ButtonCollection::Count)
                .Build();
        return info;
    }
    int32_t Count() const { return static_cast<int32_t>(controls_.size()); }
    host::Result<ComPtr<IDispatch>> Item(Variant index) {
        // The index may arrive by reference, so the value behind it is examined.
        const Variant key = index.Deref();
        // A string is always taken as a name, compared without regard to case, even if it consists
        // of digits.
        if (key.vt() == host::VT_BSTR) {
            for (runtime::Control* c : controls_)
                if (platform::EqualsNoCase(c->Name(), key.Str()))
                    return ComPtr<IDispatch>(c->Object());
            return host::RuntimeError(host::kErrInvalidCall);
        }
        host::Result<int32_t> at = host::ToI4(key);
        if (!at) return at.error();
        // Positions run from 0 to Count() - 1, that is 0 to 9 for ten buttons.
        if (*at < 0 || *at >= Count()) return host::RuntimeError(host::kErrInvalidCall);
        return ComPtr<IDispatch>(controls_[static_cast<size_t>(*at)]->Object());
    }

  private:
    // Plain pointers: the collection holds no reference to the controls.
    std::vector<runtime::Control*> controls_;
};

}  // namespace

ComPtr<IDispatch> AdvBar::GetControls() {
    // Each call makes a new collection, so two results are different objects even though they list
    // the same buttons.
    auto controls = host::MakeObject<ButtonCollection>(Surface().Controls());
    return ComPtr<IDispatch>(controls->AsDispatch());
}

bool AdvBar::GetEnabled() const {
    return enabled_;
}
void AdvBar::PutEnabled(bool v) {
    // The buttons themselves are not changed; Run checks this flag when a click or key arrives.
    enabled_ = v;
    State().PropertyChanged(kDispEnabled);
}
void AdvBar::PutCloseRecsetOnExit(int32_t v) {
    closeRecsetOnExit_ = v;
    State().PropertyChanged(kDispCloseRecsetOnExit);
}
void AdvBar::PutIsTransacted(int32_t v) {
    isTransacted_ = v;
    State().PropertyChanged(kDispIsTransacted);
}
void AdvBar::PutModeOfSave(int32_t v) {
    modeOfSave_ = v;
    State().PropertyChanged(kDispModeOfSave);
}
host::Status AdvBar::PutzUpdateMode(int32_t v) {
    // The mode can be set only while the form runs. Setting it changes the stored value alone, not
    // the layout.
    if (!Ambient().userMode) return host::RuntimeError(host::kErrSetNotPermitted);
    updateMode_ = v;
    State().PropertyChanged(kDispzUpdateMode);
    return {};
}
void AdvBar::PutDeleteNotify(bool v) {
    deleteNotify_ = v;
    State().PropertyChanged(kDispDeleteNotify);
}
int32_t AdvBar::GetContainerHwnd() const {
    // Window handles are small numbers handed out by the platform.
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(ContainerHwnd()));
}
void AdvBar::PutHotKeys(bool v) {
    hotKeys_ = v;
    State().PropertyChanged(kDispHotKeys);
}

// ---- persistence ---------------------------------------------------------------------

void AdvBar::InitProperties() {
    // A new bar is as wide as its row of buttons with the same margin on
    // both sides, so that a host that gives it no size sees every button.
    if (runtime::Control* extender = Extender()) {
        // Finds the right edge of the rightmost button, hidden ones included. After packing that
        // is cmdExit at 3600 plus its width, and the add button's left edge of 90 is added as the
        // right margin.
        int32_t right = 0;
        for (const runtime::CommandButton* b : buttons_)
            right = std::max(right, b->Left() + b->Width());
        extender->Move(extender->Left(), extender->Top(), right + buttons_[cmdAddNew]->Left(),
                       kButtonHeight);
    }
    backColor_ = 0;
    foreColor_ = 0;
    font_ = FontOf(Ambient().font);
    backStyle_ = 0;
    borderStyle_ = 0;
    // These values are for a new bar only. A bar loaded from a property bag gets the fallbacks in
    // ReadProperties, which are 0 for CloseRecsetOnExit, IsTransacted and ModeOfSave.
    closeRecsetOnExit_ = zYes;
    isTransacted_ = tYes;
    modeOfSave_ = zNavFlush;
    updateMode_ = zNone;
    deleteNotify_ = true;
    hotKeys_ = true;
}

host::Status AdvBar::ReadProperties(host::IPropertyBag* bag) {
    // The three helpers write to the field only after a successful read, so a bad entry leaves its
    // field as it was and ends the loading with its error.
    auto longOf = [&](const char16_t* name, int32_t def, int32_t& out) -> host::Status {
        host::Result<int32_t> v = host::ReadProperty<int32_t>(bag, name, def);
        if (!v) return v.error();
        out = *v;
        return {};
    };
    auto shortOf = [&](const char16_t* name, int16_t& out) -> host::Status {
        host::Result<int16_t> v = host::ReadProperty<int16_t>(bag, name, int16_t{0});
        if (!v) return v.error();
        out = *v;
        return {};
    };
    // Reads a Variant and converts it, so an entry stored as a number is accepted too;
    // DeleteNotify uses this for its integer default of 1, which becomes true.
    auto boolOf = [&](const char16_t* name, const Variant& def, bool& out) -> host::Status {
        host::Result<Variant> v = host::ReadProperty(bag, name, def);
        if (!v) return v.error();
        host::Result<bool> b = host::ToBool(*v);
        if (!b) return b.error();
        out = *b;
        return {};
    };
    if (host::Status s = longOf(u"BackColor", 0, backColor_); !s) return s;
    if (host::Status s = longOf(u"ForeColor", 0, foreColor_); !s) return s;
    ComPtr<runtime::Font> ambient = FontOf(Ambient().font);
    host::Result<Variant> font = host::ReadProperty(bag, u"Font", Variant(ambient->AsDispatch()));
    if (!font) return font.error();
    // The same pointer coming back means the bag had no font and returned the default, so the
    // host's font is used. Anything else is a saved font that has to be converted.
    if (font->vt() == host::VT_DISPATCH && font->Dispatch().get() == ambient->AsDispatch()) {
        font_ = ambient;
    } else {
        host::Result<ComPtr<runtime::Font>> saved = runtime::FontFromBag(*font);
        if (!saved) return saved.error();
        font_ = *saved;
    }
    if (host::Status s = shortOf(u"BackStyle", backStyle_); !s) return s;
    if (host::Status s = shortOf(u"BorderStyle", borderStyle_); !s) return s;
    host::Result<Variant> recSet = host::ReadProperty(bag, u"RecSet", Variant());
    if (!recSet) return recSet.error();
    // Restores the saved reference only; recordset_ and connection_ are set by PutRefRecSet. A
    // value that is not an object counts as no recordset.
    recSetValue_ = recSet->vt() == host::VT_DISPATCH ? recSet->Dispatch() : ComPtr<IDispatch>();
    if (host::Status s = boolOf(u"Enabled", Variant(true), enabled_); !s) return s;
    if (host::Status s = longOf(u"CloseRecsetOnExit", 0, closeRecsetOnExit_); !s) return s;
    if (host::Status s = longOf(u"IsTransacted", 0, isTransacted_); !s) return s;
    if (host::Status s = longOf(u"ModeOfSave", 0, modeOfSave_); !s) return s;
    if (host::Status s = longOf(u"zUpdateMode", zNone, updateMode_); !s) return s;
    if (host::Status s = boolOf(u"DeleteNotify", Variant(int32_t{1}), deleteNotify_); !s) return s;
    return boolOf(u"HotKeys", Variant(true), hotKeys_);
}

host::Status AdvBar::WriteProperties(host::IPropertyBag* bag) {
    ComPtr<runtime::Font> ambient = FontOf(Ambient().font);
    // A font equal to the host's is replaced by the very object used as the default below, so that
    // value and default are identical and the bar keeps following the host's font.
    const Variant font = font_ && font_->SameAs(*ambient.get()) ? Variant(ambient->AsDispatch())
                                                                : Variant(GetFont());
    // Each entry holds a name, the current value and the default. The defaults must match the
    // fallbacks in ReadProperties, or a value left out because it equals its default would load as
    // something else.
    const std::pair<const char16_t*, std::pair<Variant, Variant>> entries[] = {
        {u"BackColor", {Variant(backColor_), Variant(int32_t{0})}},
        {u"ForeColor", {Variant(foreColor_), Variant(int32_t{0})}},
        {u"Font", {font, Variant(ambient->AsDispatch())}},
        {u"BackStyle", {Variant(backStyle_), Variant(int16_t{0})}},
        {u"BorderStyle", {Variant(borderStyle_), Variant(int16_t{0})}},
        {u"RecSet", {Variant(recSetValue_), Variant()}},
        {u"Enabled", {Variant(enabled_), Variant(true)}},
        {u"CloseRecsetOnExit", {Variant(closeRecsetOnExit_), Variant(int32_t{0})}},
        {u"IsTransacted", {Variant(isTransacted_), Variant(int32_t{0})}},
        {u"ModeOfSave", {Variant(modeOfSave_), Variant(int32_t{0})}},
        {u"zUpdateMode", {Variant(updateMode_), Variant(int32_t{zNone})}},
        // The default is the integer 1, which no stored Boolean equals: the
        // entry is always written.
        {u"DeleteNotify", {Variant(deleteNotify_), Variant(int32_t{1})}},
        {u"HotKeys", {Variant(hotKeys_), Variant(true)}},
    };
    for (const auto& [name, values] : entries) {
        // With no recordset there is nothing to save, so the entry is left out before any
        // comparison with its default.
        if (name == std::u16string_view(u"RecSet") && !recSetValue_) continue;
        if (host::Status s = host::WriteProperty(bag, name, values.first, values.second); !s)
            return s;
    }
    return {};
}

}  // namespace rowpilot
