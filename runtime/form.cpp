// Forms: the control collection, life cycle, focus, input from code, popup
// menus and the picture of the window.
#include "runtime/form.h"

#include <algorithm>
#include <cassert>
#include <mutex>

#include "host/control.h"
#include "host/errors.h"
#include "platform/display_backend.h"
#include "platform/gfx/png.h"
#include "platform/msgbox.h"
#include "platform/saturate.h"
#include "platform/text.h"
#include "runtime/classic.h"
#include "runtime/data_binding.h"
#include "runtime/extender.h"
#include "runtime/form_class.h"
#include "runtime/screen.h"

namespace runtime {

using namespace platform;

namespace {

// Keeps a form's controls, menus and window state, and turns input from code or from the display
// into events on the form and its controls. controls_ owns the controls and sets their painting
// order, while tabOrder_ and active_ only point to them. Load creates the windows and Show makes
// the form visible; before that, changes are just stored. Display messages arrive in WindowProc
// and pass through OnDisplayMouse and OnDisplayKey into the same Mouse, ClickAt, PressKey and Type
// that code can call. Changes to the look go through Invalidate, and Picture repaints the bitmap
// when it is next asked for.
constexpr char16_t kFormClass[] = u"DeskRuntimeForm";

// The mouse messages with a button or a move.
constexpr uint32_t kWmMouseFirst = WM_MOUSEMOVE, kWmMouseLast = WM_MBUTTONDBLCLK;
constexpr char16_t kControlClass[] = u"DeskRuntimeControl";

// The controls' windows do nothing by themselves: the form paints the controls in PaintTree and
// routes input to them.
LRESULT ControlProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterClasses(WNDPROC formProc) {
    // A class name can be registered only once in a process, so the first form does it for all
    // later ones.
    static std::once_flag once;
    std::call_once(once, [formProc] {
        WNDCLASSW form;
        form.lpfnWndProc = formProc;
        form.lpszClassName = kFormClass;
        RegisterClassW(&form);
        WNDCLASSW control;
        control.lpfnWndProc = ControlProc;
        control.lpszClassName = kControlClass;
        RegisterClassW(&control);
    });
}

// A control's window timer is known by the control's address.
uintptr_t TimerId(const Control& control) {
    return reinterpret_cast<uintptr_t>(&control);
}

}  // namespace

// ---- Form ----

Form::Form(std::u16string name) : name_(std::move(name)), caption_(name_), font_(DefaultFont()) {}

Form::~Form() {
    // The automation object may be held elsewhere, so it is detached while the form is still
    // whole. DestroyWindows walks controls_ and has to run before the list is cleared.
    if (object_) object_->Detach();
    DestroyWindows();
    for (auto& menu : menus_) menu->Orphan();
    controls_.clear();
    if (bitmap_) DeleteObject(bitmap_);
}

host::IDispatch* Form::Object() {
    // Made on first request and kept by madeObject_, so that later calls answer the same object.
    if (!object_) {
        madeObject_ = host::MakeObject<FormClass>(this);
        object_ = madeObject_.get();
    }
    return object_;
}

void Form::SetCaption(std::u16string caption) {
    caption_ = std::move(caption);
    // Before the window exists the caption is only stored; CreateWindows passes it on.
    if (hwnd_) SetWindowTextW(hwnd_, caption_.c_str());
    Invalidate();
}

void Form::SetBorderStyle(int16_t style) {
    borderStyle_ = std::clamp<int16_t>(style, 0, 3);
    Invalidate();
}

// Pixels on each side: none for style 0, 4 for style 2, and 3 for styles 1 and 3, the other values
// SetBorderStyle lets through.
int Form::FrameWidth() const {
    return borderStyle_ == 0 ? 0 : borderStyle_ == 2 ? 4 : 3;
}

int Form::CaptionHeight() const {
    return borderStyle_ == 0 ? 0 : 19;
}

int32_t Form::Width() const {
    return Saturate32(int64_t{clientWidth_} + Screen::TwipsX(2 * FrameWidth()));
}

int32_t Form::Height() const {
    // Style 1 adds 2 * 3 + 19 = 25 pixels, which is 375 twips at 15 twips per pixel. The sum is
    // made in 64 bits, so that a huge height saturates instead of overflowing.
    return Saturate32(int64_t{clientHeight_} + Screen::TwipsY(2 * FrameWidth() + CaptionHeight()));
}

void Form::Move(int32_t left, int32_t top, int32_t width, int32_t height) {
    left_ = left;
    top_ = top;
    if (hwnd_) {
        // The window keeps within the size limits its procedure answers, as
        // when a user drags its border; a size it had to change is taken back.
        const int32_t wantX = Screen::PixelsX(width), wantY = Screen::PixelsY(height);
        MoveWindow(hwnd_, Screen::PixelsX(left), Screen::PixelsY(top), wantX, wantY, true);
        RECT r;
        if (GetWindowRect(hwnd_, &r)) {
            // The size is taken back only where it differs in pixels; otherwise the caller's twips
            // stay exact, without the rounding of a trip through pixels.
            if (r.Width() != wantX) width = Screen::TwipsX(r.Width());
            if (r.Height() != wantY) height = Screen::TwipsY(r.Height());
        }
    }
    // The size given is the outer one, so frame and caption come off; SetClientSize raises a
    // negative rest to 0.
    SetClientSize(Saturate32(int64_t{width} - Screen::TwipsX(2 * FrameWidth())),
                  Saturate32(int64_t{height} - Screen::TwipsY(2 * FrameWidth() + CaptionHeight())));
}

void Form::SetClientSize(int32_t width, int32_t height) {
    clientWidth_ = std::max(width, 0);
    clientHeight_ = std::max(height, 0);
    Invalidate();
    // Raised on each call while the form is loaded, even for an unchanged size, so a Move that
    // only shifts the form raises it too.
    if (loaded_ && events.Resize) events.Resize();
}

void Form::SetBackColor(OLE_COLOR color) {
    backColor_ = color;
    Invalidate();
    for (const auto& c : controls_) c->AmbientChanged(host::DISPID_AMBIENT_BACKCOLOR);
}

void Form::SetUserMode(bool userMode) {
    userMode_ = userMode;
    for (const auto& c : controls_) c->AmbientChanged(host::DISPID_AMBIENT_USERMODE);
}

void Form::SetFont(host::ComPtr<runtime::Font> font) {
    // The font object is shared with the caller, not cloned. Null selects the default font,
    // because Picture uses font_ without testing it.
    font_ = font ? std::move(font) : DefaultFont();
    Invalidate();
}

// Index -1 stands for a control outside an array. With element 0 of "Text1" present, index 1 is
// accepted, index 0 is already loaded, and -1 is refused, because a name belongs either to a
// single control or to an array.
host::Status Form::CheckNewName(std::u16string_view name, int16_t index, Control* container) const {
    if (name.empty() || index < -1) return host::RuntimeError(host::kErrInvalidCall);
    if (container && (&container->Parent() != this || !container->IsContainer())) {
        return host::RuntimeError(host::kErrInvalidCall);
    }
    for (const auto& c : controls_) {
        if (!EqualsNoCase(c->Name(), name)) continue;
        if (c->Index() == index) return host::RuntimeError(host::kErrAlreadyLoaded);
        if ((c->Index() < 0) != (index < 0)) return host::RuntimeError(host::kErrInvalidCall);
    }
    return {};
}

// Makes no checks of its own; the rules are in CheckNewName. The tab index is the list's size
// before the control joins it, so a new control comes last.
void Form::Adopt(std::unique_ptr<Control> control, Control* container) {
    control->container_ = container;
    control->tabIndex_ = int16_t(tabOrder_.size());
    tabOrder_.push_back(control.get());
    controls_.push_back(std::move(control));
    CreateControlWindow(controls_.back().get());
    Invalidate();
}

host::Status Form::Remove(std::u16string_view name, int16_t index) {
    // By name only array elements can be removed; RemoveControl has no such limit.
    if (index < 0) return host::RuntimeError(host::kErrInvalidCall);
    Control* target = Find(name, index);
    if (!target) return host::RuntimeError(host::kErrNoArrayElement);
    return RemoveControl(target);
}

host::Status Form::RemoveControl(Control* target) {
    if (!target || &target->Parent() != this) return host::RuntimeError(host::kErrInvalidCall);
    // A container must be empty first, or its children would be left pointing at a deleted
    // control.
    for (const auto& c : controls_) {
        if (c->Container() == target) return host::RuntimeError(host::kErrInvalidCall);
    }
    if (active_ == target) {
        // The focus moves while target still exists, because its LostFocus handler runs inside
        // SetFocusTo. When nothing else can take the focus the search comes round to target
        // itself, and the focus is cleared instead.
        Control* next = NextInTabOrder(target, false);
        (void)SetFocusTo(next == target ? nullptr : next);
    }
    if (target->hwnd_) DestroyWindow(target->hwnd_);
    // Timer ids are control addresses, so a timer left running could be taken for one of a later
    // control at the same address.
    if (hwnd_) KillTimer(hwnd_, TimerId(*target));  // any window timer the control set
    // The raw pointer goes first, since erasing from controls_ destroys the control. The
    // renumbering keeps tabIndex_ equal to the place in tabOrder_.
    tabOrder_.erase(std::find(tabOrder_.begin(), tabOrder_.end(), target));
    for (size_t i = 0; i < tabOrder_.size(); ++i) tabOrder_[i]->tabIndex_ = int16_t(i);
    controls_.erase(std::find_if(controls_.begin(), controls_.end(),
                                 [&](const auto& c) { return c.get() == target; }));
    Invalidate();
    return {};
}

std::vector<Control*> Form::Controls() const {
    std::vector<Control*> all;
    for (const auto& c : controls_) all.push_back(c.get());
    return all;
}

Control* Form::Find(std::u16string_view name, int16_t index) const {
    for (const auto& c : controls_) {
        if (c->Index() == index && EqualsNoCase(c->Name(), name)) return c.get();
    }
    return nullptr;
}

std::vector<Control*> Form::Array(std::u16string_view name) const {
    std::vector<Control*> elements;
    for (const auto& c : controls_) {
        if (c->Index() >= 0 && EqualsNoCase(c->Name(), name)) elements.push_back(c.get());
    }
    std::sort(elements.begin(), elements.end(),
              [](Control* a, Control* b) { return a->Index() < b->Index(); });
    return elements;
}

std::vector<Control*> Form::TabOrder() const {
    return tabOrder_;
}

void Form::MoveTabIndex(Control* control, int16_t index) {
    auto at = std::find(tabOrder_.begin(), tabOrder_.end(), control);
    if (at == tabOrder_.end()) return;
    // The control leaves the list before its place is worked out, so the highest place is the end
    // of the shortened list. In A, B, C, moving A to 2 gives B, C, A, and so does moving it to 9;
    // a negative index means the front.
    tabOrder_.erase(at);
    size_t place = std::clamp<size_t>(size_t(std::max<int16_t>(index, 0)), 0, tabOrder_.size());
    tabOrder_.insert(tabOrder_.begin() + place, control);
    for (size_t i = 0; i < tabOrder_.size(); ++i) tabOrder_[i]->tabIndex_ = int16_t(i);
}

void Form::Load() {
    if (loaded_) return;
    // Set first, so that a Load handler calling Show or Load does not start loading again. Windows
    // and bindings are in place when the handler runs.
    loaded_ = true;
    CreateWindows();
    ConnectBindings(*this);
    if (events.Load) events.Load();
}

void Form::Show() {
    Load();
    if (!loaded_) return;  // unloaded again by its Load handler
    visible_ = true;
    if (hwnd_) ShowWindow(hwnd_, SW_SHOW);
    Invalidate();
    for (const auto& c : controls_) c->VisibilityChanged();
    if (events.Activate) events.Activate();
    // The first focus comes after Activate, and only if no handler has set one by then.
    if (!active_) (void)SetFocusTo(NextInTabOrder(nullptr, false));
}

void Form::Hide() {
    visible_ = false;
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
    Invalidate();
    for (const auto& c : controls_) c->VisibilityChanged();
}

// Answers true also when the form was not loaded. Either handler can refuse by setting cancel,
// before any state here has changed. The controls stay, so the form can be loaded again; the focus
// is dropped without a LostFocus event.
bool Form::Unload() {
    if (!loaded_) return true;
    int16_t cancel = 0;
    if (events.QueryUnload) events.QueryUnload(cancel, 1);
    if (cancel) return false;
    if (events.Unload) events.Unload(cancel);
    if (cancel) return false;
    loaded_ = visible_ = false;
    active_ = nullptr;
    DestroyWindows();
    Invalidate();
    for (const auto& c : controls_) c->VisibilityChanged();
    return true;
}

host::Status Form::SetFocusTo(Control* control) {
    if (control && (&control->Parent() != this || !control->CanFocus())) {
        return host::RuntimeError(host::kErrInvalidCall);
    }
    if (control == active_) return {};
    // active_ changes before the handlers run, so LostFocus already sees the new control as the
    // active one. A null control clears the focus.
    Control* old = std::exchange(active_, control);
    if (control && control->hwnd_) platform::SetFocus(control->hwnd_);
    Invalidate();
    if (old && old->events.LostFocus) old->events.LostFocus();
    if (control && control->events.GotFocus) control->events.GotFocus();
    return {};
}

Control* Form::NextInTabOrder(Control* from, bool backwards) const {
    size_t n = tabOrder_.size();
    if (n == 0) return nullptr;
    auto at = std::find(tabOrder_.begin(), tabOrder_.end(), from);
    // Without a known starting control, the start is chosen so that the first step lands on the
    // first control, or on the last one going backwards: with n = 3, forwards, start is 2 and (2 +
    // 1) % 3 = 0. The n steps end on a known starting control, which is thus tried last.
    size_t start = at == tabOrder_.end() ? (backwards ? 0 : n - 1) : size_t(at - tabOrder_.begin());
    for (size_t step = 1; step <= n; ++step) {
        size_t i = backwards ? (start + n - step) % n : (start + step) % n;
        Control* c = tabOrder_[i];
        if (c->CanFocus() && c->TabStop() && !c->TabSkips()) return c;
    }
    return nullptr;
}

bool Form::Click(Control& control, std::optional<POINT> at) {
    if (&control.Parent() != this || !control.EffectivelyEnabled() ||
        !control.EffectivelyVisible()) {
        return false;
    }
    // The focus moves first, so the previous control's LostFocus runs before the click. A control
    // that cannot take the focus is clicked all the same.
    if (control.CanFocus()) (void)SetFocusTo(&control);
    if (at) {
        control.OnClickAt(*at);
    } else {
        control.OnClick();
    }
    return true;
}

Control* Form::ControlAt(int x, int y) const {
    // In painting order (containers before their children, later controls
    // above earlier ones) the last control under the point is on top.
    Control* found = nullptr;
    // A hidden container is not entered, so its children are not found, nor is the part of a child
    // that lies outside its container. Disabled controls are found.
    auto search = [&](auto& self, Control* container) -> void {
        for (const auto& c : controls_) {
            if (c->Container() != container || !c->Visible()) continue;
            if (!c->PixelRect().Contains(x, y)) continue;
            found = c.get();
            if (c->IsContainer()) self(self, c.get());
        }
    };
    search(search, nullptr);
    return found;
}

std::optional<POINT> Form::ClientPoint(int x, int y) const {
    // The region is in window coordinates, so it is tested before the frame comes off. With border
    // style 1 the client area starts at (3, 22), and window point (10, 30) becomes (7, 8).
    if (hwnd_ && !WindowRegionContains(hwnd_, x, y)) return std::nullopt;
    POINT origin = ClientOriginPixels();
    const int64_t cx = int64_t{x} - origin.x, cy = int64_t{y} - origin.y;
    if (cx < 0 || cy < 0 || cx >= Screen::PixelsX(clientWidth_) ||
        cy >= Screen::PixelsY(clientHeight_)) {
        return std::nullopt;
    }
    return POINT{int32_t(cx), int32_t(cy)};
}

bool Form::ClickAt(int x, int y) {
    auto at = ClientPoint(x, y);
    if (!at) return false;
    if (Control* c = ControlAt(at->x, at->y)) {
        // The control gets the point relative to its own corner, not to the client area.
        const RECT r = c->PixelRect();
        return Click(*c, POINT{at->x - r.left, at->y - r.top});
    }
    if (events.Click) events.Click();
    return true;
}

bool Form::Mouse(MouseAction action, int x, int y, int16_t buttons, int16_t shift) {
    auto at = ClientPoint(x, y);
    if (!at) return false;
    // The message a window gets: the button pressed or released, the
    // buttons and keys held, the position relative to the window.
    int16_t which = buttons & 7;
    uint32_t message = WM_MOUSEMOVE;
    if (action != MouseAction::Move) {
        assert((which == 1 || which == 2 || which == 4) && "a press or release is of one button");
        // The sums follow the order of the Windows message numbers: a right-button release is
        // WM_MOUSEMOVE + 4 + 1, which is WM_RBUTTONUP.
        message = WM_MOUSEMOVE +
                  (which == 1   ? 1
                   : which == 2 ? 4
                                : 7) +
                  (action == MouseAction::Up ? 1 : 0);
    }
    WPARAM wParam = ((which & 1) ? MK_LBUTTON : 0) | ((which & 2) ? MK_RBUTTON : 0) |
                    ((which & 4) ? MK_MBUTTON : 0) | ((shift & vbShiftMask) ? MK_SHIFT : 0) |
                    ((shift & vbCtrlMask) ? MK_CONTROL : 0);
    auto position = [](int px, int py) {
        return LPARAM((uint32_t(uint16_t(px))) | (uint32_t(uint16_t(py)) << 16));
    };
    if (Control* c = ControlAt(at->x, at->y)) {
        RECT r = c->PixelRect();
        c->OnMouse(message, wParam, position(at->x - r.left, at->y - r.top));
    } else {
        OnMouseMessage(message, wParam, position(at->x, at->y));
    }
    return true;
}

namespace {

// Delivers one character: KeyPress to the form (with KeyPreview) and the
// control, then the control's own handling unless a handler cancelled it.
void DeliverChar(Form& form, Control* target, char16_t c) {
    int16_t ascii = int16_t(c);
    // A handler can change the character: 0 cancels it, and another value, such as 'A' for 'a', is
    // what the control then gets. With no control in focus the form gets it even when KeyPreview
    // is off.
    if ((form.KeyPreview() || !target) && form.events.KeyPress) form.events.KeyPress(ascii);
    if (!target || ascii == 0) return;
    if (target->events.KeyPress) target->events.KeyPress(ascii);
    if (ascii != 0) target->OnChar(char16_t(ascii));
}

// The default button (Return) or the cancel button (Escape), when it can
// be clicked.
Control* FindButton(const std::vector<Control*>& all, int16_t keyCode) {
    // In the order the controls were added, the first one that can be clicked wins.
    for (Control* c : all) {
        if (c->ClickedByFormKey(keyCode) && c->EffectivelyEnabled() && c->EffectivelyVisible()) {
            return c;
        }
    }
    return nullptr;
}

}  // namespace

void Form::PressKey(int16_t keyCode, int16_t shift) {
    Control* target = active_;
    // Tab only moves the focus and raises no key events.
    if (keyCode == vbKeyTab) {
        Control* next = NextInTabOrder(target, shift & vbShiftMask);
        if (next) (void)SetFocusTo(next);
        return;
    }
    // A control that wants Return keeps Escape from the cancel button as well.
    bool controlTakesIt = target && target->WantsReturn();
    if ((keyCode == vbKeyReturn || keyCode == vbKeyEscape) && !controlTakesIt) {
        if (Control* b = FindButton(Controls(), keyCode)) {
            // Called directly and not through Click, so the focus stays where it is.
            b->OnClick();
            return;
        }
    }
    // A handler may change the code, and the later steps use the changed one; 0 ends the key
    // press, KeyUp included. target was read at the start, so a handler that moves the focus does
    // not redirect the rest of this key.
    int16_t code = keyCode;
    if ((keyPreview_ || !target) && events.KeyDown) events.KeyDown(code, shift);
    if (target && code != 0 && target->events.KeyDown) target->events.KeyDown(code, shift);
    if (code == 0) return;
    if (target) target->OnKey(code, shift);
    // The character of these four keys is sent here, which is why OnDisplayKey drops their
    // WM_CHAR; delivering both would enter a space twice.
    if (code == vbKeyBack || code == vbKeyReturn || code == vbKeyEscape || code == vbKeySpace) {
        DeliverChar(*this, target, char16_t(code));
    }
    if (target && target->events.KeyUp) target->events.KeyUp(code, shift);
}

bool Form::PressAccessKey(char16_t letter) {
    char16_t wanted = FoldCase(letter);
    // When two controls share a letter, the earlier one in tab order takes it, unless it is
    // disabled or hidden.
    for (Control* c : tabOrder_) {
        if (!c->HasAccessKey(wanted)) continue;
        if (!c->EffectivelyEnabled() || !c->EffectivelyVisible()) continue;
        c->OnAccessKey(letter);
        return true;
    }
    return false;
}

void Form::Type(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        switch (c) {
            case u'\r': PressKey(vbKeyReturn); break;
            case u'\n':
                // The line feed of a CR LF pair is skipped, so "a\r\nb" presses Return once; a
                // lone line feed presses it too.
                if (i == 0 || text[i - 1] != u'\r') PressKey(vbKeyReturn);
                break;
            case u'\t': PressKey(vbKeyTab); break;
            case u'\b': PressKey(vbKeyBack); break;
            case u' ': PressKey(vbKeySpace); break;
            // active_ is read again for each character, as a handler may have moved the focus.
            // These characters raise KeyPress without KeyDown or KeyUp.
            default: DeliverChar(*this, active_, c);
        }
    }
}

Menu& Form::AddMenu(std::u16string name, std::u16string caption) {
    // The list holds references to menu objects, so the menu answered here stays in place when the
    // list grows.
    menus_.push_back(host::MakeObject<Menu>(this, std::move(name), std::move(caption)));
    return *menus_.back().get();
}

Menu* Form::FindMenu(std::u16string_view name) const {
    // Depth first: the items inside one menu are searched before the next top-level menu.
    for (const auto& menu : menus_) {
        if (EqualsNoCase(menu->Name(), name)) return menu.get();
        if (Menu* inner = menu->Find(name)) return inner;
    }
    return nullptr;
}

void Form::PopupMenu(Menu& menu, uint32_t flags, std::optional<int32_t> x, std::optional<int32_t> y,
                     const Menu* defaultItem) {
    ShowPopupMenu(PopupMenuRequest{menu, flags, x, y, defaultItem});
}

void Form::OnMouseMessage(uint32_t message, WPARAM wParam, LPARAM lParam) {
    // wParam holds the buttons and keys down, lParam the position in pixels
    // (x in the low 16 bits, y in the high, each signed).
    int16_t buttons = int16_t(((wParam & MK_LBUTTON) ? 1 : 0) | ((wParam & MK_RBUTTON) ? 2 : 0) |
                              ((wParam & MK_MBUTTON) ? 4 : 0));
    int16_t shift =
        int16_t(((wParam & MK_SHIFT) ? vbShiftMask : 0) | ((wParam & MK_CONTROL) ? vbCtrlMask : 0));
    float x = float(Screen::TwipsX(int16_t(lParam & 0xFFFF)));
    float y = float(Screen::TwipsY(int16_t((lParam >> 16) & 0xFFFF)));
    // The button a press or release is about: 1 left, 2 right, 4 middle.
    uint32_t offset = message - WM_MOUSEMOVE;
    // Offsets 1 to 3 are the left button, 4 to 6 the right and 7 to 9 the middle, each as down, up
    // and double click. A double click (3, 6 or 9) counts as neither down nor up and raises
    // nothing here.
    int16_t button = int16_t(offset <= 3 ? 1 : offset <= 6 ? 2 : 4);
    bool down = offset == 1 || offset == 4 || offset == 7;
    bool up = offset == 2 || offset == 5 || offset == 8;
    if (message == WM_MOUSEMOVE) {
        if (events.MouseMove) events.MouseMove(buttons, shift, x, y);
    } else if (down) {
        if (events.MouseDown) events.MouseDown(button, shift, x, y);
    } else if (up) {
        if (events.MouseUp) events.MouseUp(button, shift, x, y);
        if (button == 1 && events.Click) events.Click();
    }
}

LRESULT Form::WindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    // Null until CreateWindows has stored the form, and again once DestroyWindows has cleared it;
    // messages arriving then get the default handling.
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtr(window, GWLP_USERDATA));
    if (form && message == WM_TIMER) {
        // wParam is compared with the present controls and not cast to a pointer, so a late
        // message for a removed control finds nothing. The loop ends after the call, since a timer
        // handler may change controls_.
        for (const auto& c : form->controls_) {
            if (TimerId(*c) == uintptr_t(wParam)) {
                c->OnWindowTimer();
                break;
            }
        }
        return 0;
    }
    if (form && message == WM_CLOSE) {
        // The default handling would destroy the window at once; Unload first lets its handlers
        // refuse.
        form->Unload();
        return 0;
    }
    if (form && message >= kWmMouseFirst && message <= kWmMouseLast) {
        form->OnMouseMessage(message, wParam, lParam);
        return 0;
    }
    if (form && message == WM_DISPLAYMOUSE) {
        // wParam carries two values: the mouse message in its low 32 bits and that message's own
        // wParam in the high ones.
        form->OnDisplayMouse(uint32_t(wParam & 0xFFFFFFFF), wParam >> 32, lParam);
        return 0;
    }
    if (form && message == WM_GETPICTURE) return reinterpret_cast<LRESULT>(form->Picture());
    if (form && message == WM_DISPLAYMOVED) {
        // Moved or sized on the screen: the form follows, within its limits.
        form->Move(Screen::TwipsX(int32_t(wParam & 0xFFFFFFFF)),
                   Screen::TwipsY(int32_t(wParam >> 32)),
                   Screen::TwipsX(int32_t(lParam & 0xFFFFFFFF)),
                   Screen::TwipsY(int32_t(uint64_t(lParam) >> 32)));
        return 0;
    }
    if (form && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_CHAR)) {
        form->OnDisplayKey(message, char16_t(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Form::OnDisplayMouse(uint32_t message, WPARAM wParam, LPARAM lParam) {
    // lParam: the position in the window (frame included), x in the low 16
    // bits and y in the high ones, each signed.
    int x = int16_t(lParam & 0xFFFF), y = int16_t((lParam >> 16) & 0xFFFF);
    int16_t shift =
        int16_t(((wParam & MK_SHIFT) ? vbShiftMask : 0) | ((wParam & MK_CONTROL) ? vbCtrlMask : 0));
    if (message == WM_MOUSEMOVE) {
        int16_t held = int16_t(((wParam & MK_LBUTTON) ? 1 : 0) | ((wParam & MK_RBUTTON) ? 2 : 0) |
                               ((wParam & MK_MBUTTON) ? 4 : 0));
        Mouse(MouseAction::Move, x, y, held, shift);
        return;
    }
    if (message > kWmMouseLast) return;  // the wheel
    // Down, up and double click of the left, right and middle button in turn;
    // a double click is a press here.
    uint32_t offset = message - WM_LBUTTONDOWN;
    // Each button has three messages in a row. WM_RBUTTONUP has offset 4: that is the right
    // button, and 4 % 3 = 1 makes it a release.
    int16_t button = int16_t(offset < 3 ? 1 : offset < 6 ? 2 : 4);
    bool up = offset % 3 == 1;
    Mouse(up ? MouseAction::Up : MouseAction::Down, x, y, button, shift);
    if (button != 1) return;
    // A press and release of the left button on one control click it.
    auto at = ClientPoint(x, y);
    Control* under = at ? ControlAt(at->x, at->y) : nullptr;
    if (!up) {
        pressed_ = under;
        return;
    }
    // Only clicks on controls are made here; for the bare form, OnMouseMessage has already raised
    // Click on the release.
    if (under != nullptr && under == std::exchange(pressed_, nullptr)) ClickAt(x, y);
}

void Form::OnDisplayKey(uint32_t message, char16_t code) {
    int16_t shift = int16_t((GetKeyState(VK_SHIFT) < 0 ? vbShiftMask : 0) |
                            (GetKeyState(VK_CONTROL) < 0 ? vbCtrlMask : 0) |
                            (GetKeyState(VK_MENU) < 0 ? vbAltMask : 0));
    if (message == WM_KEYDOWN) {
        PressKey(int16_t(code), shift);
        return;
    }
    if (message == WM_SYSKEYDOWN) {
        // Alt with a letter or digit is an access key; other keys are keys.
        bool accessKey = (code >= u'A' && code <= u'Z') || (code >= u'0' && code <= u'9');
        // A letter that no control answers to is handled as an ordinary key press.
        if (!accessKey || !PressAccessKey(code)) PressKey(int16_t(code), shift);
        return;
    }
    // Return, Escape, Backspace, Space and Tab came with their key press;
    // control characters are no text.
    if (code > u' ' && code != 0x7F) Type(std::u16string_view(&code, 1));
}

void Form::CreateWindows() {
    if (hwnd_) return;
    RegisterClasses(&Form::WindowProc);
    hwnd_ = CreateWindowExW(0, kFormClass, caption_.c_str(), WS_OVERLAPPED, Screen::PixelsX(left_),
                            Screen::PixelsY(top_), Screen::PixelsX(Width()),
                            Screen::PixelsY(Height()), nullptr, nullptr, nullptr, nullptr);
    if (!hwnd_) return;
    SetWindowLongPtr(hwnd_, GWLP_USERDATA, reinterpret_cast<intptr_t>(this));
    // Controls added before Load get their windows here, later ones in Adopt.
    for (const auto& c : controls_) CreateControlWindow(c.get());
}

void Form::CreateControlWindow(Control* control) {
    if (!hwnd_ || control->hwnd_) return;
    RECT r = control->PixelRect();
    uint32_t style =
        WS_CHILD | (control->Visible() ? WS_VISIBLE : 0) | (control->Enabled() ? 0 : WS_DISABLED);
    control->hwnd_ =
        CreateWindowExW(0, kControlClass, control->Name().c_str(), style, r.left, r.top, r.Width(),
                        r.Height(), hwnd_, nullptr, nullptr, nullptr);
    control->WindowCreated();
}

void Form::DestroyWindows() {
    if (!hwnd_) return;
    // DestroyWindow sends messages to WindowProc; with the pointer cleared first, they no longer
    // reach the form.
    SetWindowLongPtr(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);  // the controls' windows and every timer with it
    hwnd_ = nullptr;
    for (const auto& c : controls_) c->hwnd_ = nullptr;
}

void Form::Invalidate() {
    // Set even without a visible window, because Picture can be asked for at any time.
    dirty_ = true;
    if (hwnd_ && visible_) InvalidateRect(hwnd_, nullptr, false);
}

void Form::SetControlTimer(Control& control, uint32_t intervalMs) {
    // Without a window the interval is neither set nor remembered. For a control whose timer
    // already runs, SetTimer replaces the interval, so it need not be stopped first.
    if (!hwnd_) return;
    if (intervalMs > 0) {
        SetTimer(hwnd_, TimerId(control), intervalMs, nullptr);
    } else {
        KillTimer(hwnd_, TimerId(control));
    }
}

POINT Form::ClientOriginPixels() const {
    return POINT{FrameWidth(), FrameWidth() + CaptionHeight()};
}

// origin is the corner of the container's client area and clip the part of it that shows, both in
// window pixels. From origin (3, 22), a control at 150, 300 twips starts at (13, 42) when a pixel
// is 15 twips.
void Form::PaintTree(HDC dc, Control* container, POINT origin, const RECT& clip) {
    for (const auto& owned : controls_) {
        Control* c = owned.get();
        if (c->Container() != container || !c->Visible()) continue;
        int x = origin.x + Screen::PixelsX(c->Left()), y = origin.y + Screen::PixelsY(c->Top());
        RECT rect{x, y, x + Screen::PixelsX(c->Width()), y + Screen::PixelsY(c->Height())};
        RECT visible = IntersectRects(clip, rect);
        if (visible.Empty()) continue;
        int saved = SaveDC(dc);
        // SelectClipRgn copies the region, so it can be deleted right away. The viewport origin
        // then lets the control paint from (0, 0).
        HRGN region = CreateRectRgn(visible.left, visible.top, visible.right, visible.bottom);
        SelectClipRgn(dc, region);
        DeleteObject(region);
        SetViewportOrgEx(dc, rect.left, rect.top, nullptr);
        c->Paint(dc, rect.Width(), rect.Height());
        // Restored before the recursion, so that the children do not inherit this control's origin
        // and whatever its Paint selected.
        RestoreDC(dc, saved);
        if (c->IsContainer()) {
            POINT inner = c->ClientOrigin();
            PaintTree(dc, c, POINT{rect.left + inner.x, rect.top + inner.y}, visible);
        }
    }
}

HBITMAP Form::Picture() {
    int width = std::max(1, Screen::PixelsX(Width())),
        height = std::max(1, Screen::PixelsY(Height()));
    SIZE size = GetBitmapSize(bitmap_);
    if (!bitmap_ || size.cx != width || size.cy != height) {
        if (bitmap_) DeleteObject(bitmap_);
        bitmap_ = CreateBitmap32(width, height);
        dirty_ = true;
    }
    // A window region may have been set, changed or removed since the last
    // paint: a shaped window, or one that was shaped, is painted again.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies into an existing region, hence the empty one made above, and answers
    // RGN_ERROR for a window without a region.
    bool shaped = hwnd_ && GetWindowRgn(hwnd_, region) != RGN_ERROR;
    DeleteObject(region);
    if (shaped || paintedShaped_) dirty_ = true;
    paintedShaped_ = shaped;
    if (!dirty_ || !bitmap_) return bitmap_;
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap_);
    RECT r{0, 0, width, height};
    RECT inside = classic::WindowFrame(dc, r, FrameWidth());
    if (borderStyle_ != 0) {
        // A separate bold font leaves font_ as it is; it has to live until CaptionBar has drawn
        // with its handle.
        auto bold = host::MakeObject<runtime::Font>(font_->Name(), font_->Size(), true);
        RECT bar{inside.left, inside.top, inside.right, inside.top + CaptionHeight() - 1};
        classic::CaptionBar(dc, bar, caption_, bold->Handle(), borderStyle_ == 2);
    }
    POINT origin = ClientOriginPixels();
    RECT client{origin.x, origin.y, width - FrameWidth(), height - FrameWidth()};
    classic::FillColor(dc, client, PaintColor(backColor_));
    if (events.Paint) {
        int saved = SaveDC(dc);
        // The handler draws in client coordinates and is clipped off the frame. The controls are
        // painted afterwards and so lie on top.
        SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
        IntersectClipRect(dc, 0, 0, client.Width(), client.Height());
        events.Paint(dc);
        RestoreDC(dc, saved);
    }
    PaintTree(dc, nullptr, origin, client);
    // PaintOutsideRegion selects the same bitmap into its own DC, so this one has to go first.
    DeleteDC(dc);
    PaintOutsideRegion();
    // Cleared last, so an Invalidate made by a Paint handler does not by itself cause another
    // painting.
    dirty_ = false;
    return bitmap_;
}

void Form::PaintOutsideRegion() {
    // A shaped window shows the desktop around its region.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    bool shaped = hwnd_ && GetWindowRgn(hwnd_, region) != RGN_ERROR;
    if (shaped) {
        SIZE size = GetBitmapSize(bitmap_);
        HRGN outside = CreateRectRgn(0, 0, size.cx, size.cy);
        CombineRgn(outside, outside, region, RGN_DIFF);
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, bitmap_);
        // The brush belongs to the system and is not deleted here.
        FillRgn(dc, outside, GetSysColorBrush(COLOR_BACKGROUND));
        DeleteDC(dc);
        DeleteObject(outside);
    }
    DeleteObject(region);
}

platform::Status Form::SaveAsPng(const std::string& path) {
    // Picture repaints first if something has changed, so the file shows the present state.
    HBITMAP picture = Picture();
    if (!picture) return Error{7, "Out of memory"};
    return SavePng(picture, path);
}

void ShowAbout(std::u16string_view appTitle, std::u16string_view text) {
    MessageBox(nullptr, std::u16string(text), u"About " + std::u16string(appTitle),
               MB_OK | MB_ICONINFORMATION);
}

void ShowRuntimeError(HWND owner, const host::AutomationError& error) {
    // Error 53 with the description "File not found" reads "Run-time error '53':", an empty line
    // and then the description.
    MessageBox(owner,
               u"Run-time error '" + Utf8ToUtf16(std::to_string(error.number)) + u"':\r\r" +
                   error.description,
               u"", MB_OK);
}

}  // namespace runtime
