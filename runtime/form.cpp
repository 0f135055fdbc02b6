// Forms: the control collection, life cycle, focus, input from code, popup
// menus and the picture of the window.
#include "runtime/form.h"

#include <algorithm>
#include <mutex>

#include "platform/gfx/png.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "runtime/classic.h"
#include "runtime/controls.h"
#include "runtime/errors.h"
#include "runtime/extender.h"
#include "runtime/hosted.h"
#include "runtime/screen.h"

namespace runtime {

using namespace platform;

namespace {

struct Chooser {
    std::mutex mutex;  // guards chooser
    PopupMenuChooser chooser;
};

Chooser& TheChooser() {
    static Chooser c;
    return c;
}

// Option buttons that are not selected while another of their group is are
// skipped by Tab: the group is one stop.
bool TabSkips(const Control* c, const std::vector<std::unique_ptr<Control>>& all) {
    auto* option = dynamic_cast<const OptionButton*>(c);
    if (!option || option->Value()) return false;
    for (const auto& other : all) {
        auto* o = dynamic_cast<const OptionButton*>(other.get());
        if (o && o != option && o->Container() == option->Container() && o->Value()) return true;
    }
    return false;
}

constexpr char16_t kFormClass[] = u"DeskRuntimeForm";

// The mouse messages, and the key and button bits of their wParam.
constexpr uint32_t kWmMouseMove = 0x0200, kWmMouseFirst = 0x0200, kWmMouseLast = 0x0209;
constexpr WPARAM kMkLButton = 0x1, kMkRButton = 0x2, kMkShift = 0x4, kMkControl = 0x8,
                 kMkMButton = 0x10;
constexpr char16_t kControlClass[] = u"DeskRuntimeControl";

LRESULT ControlProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterClasses(WNDPROC formProc) {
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

// A timer control's window timer is known by the control's address.
uintptr_t TimerId(const Timer& timer) {
    return reinterpret_cast<uintptr_t>(&timer);
}

// The glyphs of the caption buttons: a cross, a bar, a box.
void CloseGlyph(HDC dc, const RECT& face) {
    int x = face.left + (face.Width() - 8) / 2, y = face.top + (face.Height() - 7) / 2;
    HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
    for (int i = 0; i < 7; ++i) {
        FillRect(dc, RECT{x + i, y + i, x + i + 2, y + i + 1}, ink);
        FillRect(dc, RECT{x + 6 - i, y + i, x + 8 - i, y + i + 1}, ink);
    }
}

void MinimizeGlyph(HDC dc, const RECT& face) {
    int x = face.left + (face.Width() - 6) / 2, y = face.bottom - 4;
    FillRect(dc, RECT{x, y, x + 6, y + 2}, GetSysColorBrush(COLOR_BTNTEXT));
}

void MaximizeGlyph(HDC dc, const RECT& face) {
    int x = face.left + (face.Width() - 9) / 2, y = face.top + (face.Height() - 9) / 2;
    HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
    FrameRect(dc, RECT{x, y, x + 9, y + 9}, ink);
    FillRect(dc, RECT{x, y + 1, x + 9, y + 2}, ink);
}

}  // namespace

// ---- Menu ----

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
    return *items_.back().get();
}

Menu* Menu::Find(std::u16string_view name) {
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

// ---- Form ----

Form::Form(std::u16string name) : name_(std::move(name)), caption_(name_), font_(DefaultFont()) {}

Form::~Form() {
    if (object_) object_->Detach();
    DestroyWindows();
    for (auto& menu : menus_) menu->Orphan();
    controls_.clear();
    if (bitmap_) DeleteObject(bitmap_);
}

host::IDispatch* Form::Object() {
    if (!object_) object_ = host::MakeObject<FormObject>(this);
    return object_.get();
}

void Form::SetCaption(std::u16string caption) {
    caption_ = std::move(caption);
    if (hwnd_) SetWindowTextW(hwnd_, caption_.c_str());
    Invalidate();
}

void Form::SetBorderStyle(int16_t style) {
    borderStyle_ = std::clamp<int16_t>(style, 0, 3);
    Invalidate();
}

int Form::FrameWidth() const {
    return borderStyle_ == 0 ? 0 : borderStyle_ == 2 ? 4 : 3;
}

int Form::CaptionHeight() const {
    return borderStyle_ == 0 ? 0 : 19;
}

int32_t Form::Width() const {
    return clientWidth_ + Screen::TwipsX(2 * FrameWidth());
}

int32_t Form::Height() const {
    return clientHeight_ + Screen::TwipsY(2 * FrameWidth() + CaptionHeight());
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
            if (r.Width() != wantX) width = Screen::TwipsX(r.Width());
            if (r.Height() != wantY) height = Screen::TwipsY(r.Height());
        }
    }
    SetClientSize(width - Screen::TwipsX(2 * FrameWidth()),
                  height - Screen::TwipsY(2 * FrameWidth() + CaptionHeight()));
}

void Form::SetClientSize(int32_t width, int32_t height) {
    clientWidth_ = std::max(width, 0);
    clientHeight_ = std::max(height, 0);
    Invalidate();
    if (loaded_ && events.Resize) events.Resize();
}

void Form::SetBackColor(OLE_COLOR color) {
    backColor_ = color;
    Invalidate();
    for (const auto& c : controls_) {
        if (auto* hosted = dynamic_cast<HostedControl*>(c.get())) {
            hosted->AmbientChanged(host::DISPID_AMBIENT_BACKCOLOR);
        }
    }
}

void Form::SetUserMode(bool userMode) {
    userMode_ = userMode;
    for (const auto& c : controls_) {
        if (auto* hosted = dynamic_cast<HostedControl*>(c.get())) {
            hosted->AmbientChanged(host::DISPID_AMBIENT_USERMODE);
        }
    }
}

void Form::SetFont(host::ComPtr<runtime::Font> font) {
    font_ = font ? std::move(font) : DefaultFont();
    Invalidate();
}

Status Form::CheckNewName(std::u16string_view name, int16_t index, Control* container) const {
    if (name.empty() || index < -1) return RunTimeError(kInvalidCall);
    if (container && (&container->Parent() != this || !container->IsContainer())) {
        return RunTimeError(kInvalidCall);
    }
    for (const auto& c : controls_) {
        if (!EqualsNoCase(c->Name(), name)) continue;
        if (c->Index() == index) return RunTimeError(kAlreadyLoaded);
        if ((c->Index() < 0) != (index < 0)) return RunTimeError(kInvalidCall);
    }
    return {};
}

void Form::Adopt(std::unique_ptr<Control> control, Control* container) {
    control->container_ = container;
    control->tabIndex_ = int16_t(tabOrder_.size());
    tabOrder_.push_back(control.get());
    controls_.push_back(std::move(control));
    CreateControlWindow(controls_.back().get());
    Invalidate();
}

Status Form::Remove(std::u16string_view name, int16_t index) {
    if (index < 0) return RunTimeError(kInvalidCall);
    Control* target = Find(name, index);
    if (!target) return RunTimeError(kNoArrayElement);
    for (const auto& c : controls_) {
        if (c->Container() == target) return RunTimeError(kInvalidCall);
    }
    if (active_ == target) {
        Control* next = NextInTabOrder(target, false);
        (void)SetFocusTo(next == target ? nullptr : next);
    }
    if (target->hwnd_) DestroyWindow(target->hwnd_);
    if (auto* timer = dynamic_cast<Timer*>(target); timer && hwnd_)
        KillTimer(hwnd_, TimerId(*timer));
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
    tabOrder_.erase(at);
    size_t place = std::clamp<size_t>(size_t(std::max<int16_t>(index, 0)), 0, tabOrder_.size());
    tabOrder_.insert(tabOrder_.begin() + place, control);
    for (size_t i = 0; i < tabOrder_.size(); ++i) tabOrder_[i]->tabIndex_ = int16_t(i);
}

void Form::Load() {
    if (loaded_) return;
    loaded_ = true;
    CreateWindows();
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
    if (!active_) (void)SetFocusTo(NextInTabOrder(nullptr, false));
}

void Form::Hide() {
    visible_ = false;
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
    Invalidate();
    for (const auto& c : controls_) c->VisibilityChanged();
}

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

Status Form::SetFocusTo(Control* control) {
    if (control && (&control->Parent() != this || !control->CanFocus())) {
        return RunTimeError(kInvalidCall);
    }
    if (control == active_) return {};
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
    size_t start = at == tabOrder_.end() ? (backwards ? 0 : n - 1) : size_t(at - tabOrder_.begin());
    for (size_t step = 1; step <= n; ++step) {
        size_t i = backwards ? (start + n - step) % n : (start + step) % n;
        Control* c = tabOrder_[i];
        if (c->CanFocus() && c->TabStop() && !TabSkips(c, controls_)) return c;
    }
    return nullptr;
}

bool Form::Click(Control& control) {
    if (&control.Parent() != this || !control.EffectivelyEnabled() ||
        !control.EffectivelyVisible()) {
        return false;
    }
    if (control.CanFocus()) (void)SetFocusTo(&control);
    control.OnClick();
    return true;
}

Control* Form::ControlAt(int x, int y) const {
    // In painting order (containers before their children, later controls
    // above earlier ones) the last control under the point is on top.
    Control* found = nullptr;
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

bool Form::ClickAt(int x, int y) {
    if (hwnd_ && !WindowRegionContains(hwnd_, x, y)) return false;
    POINT origin = ClientOriginPixels();
    int cx = x - origin.x, cy = y - origin.y;
    if (cx < 0 || cy < 0 || cx >= Screen::PixelsX(clientWidth_) ||
        cy >= Screen::PixelsY(clientHeight_)) {
        return false;
    }
    if (Control* c = ControlAt(cx, cy)) return Click(*c);
    if (events.Click) events.Click();
    return true;
}

namespace {

// Delivers one character: KeyPress to the form (with KeyPreview) and the
// control, then the control's own handling unless a handler cancelled it.
void DeliverChar(Form& form, Control* target, char16_t c) {
    int16_t ascii = int16_t(c);
    if ((form.KeyPreview() || !target) && form.events.KeyPress) form.events.KeyPress(ascii);
    if (!target || ascii == 0) return;
    if (target->events.KeyPress) target->events.KeyPress(ascii);
    if (ascii != 0) target->OnChar(char16_t(ascii));
}

CommandButton* FindButton(const std::vector<Control*>& all, bool wantDefault) {
    for (Control* c : all) {
        auto* b = dynamic_cast<CommandButton*>(c);
        if (b && (wantDefault ? b->Default() : b->Cancel()) && b->EffectivelyEnabled() &&
            b->EffectivelyVisible()) {
            return b;
        }
    }
    return nullptr;
}

}  // namespace

void Form::PressKey(int16_t keyCode, int16_t shift) {
    Control* target = active_;
    if (keyCode == vbKeyTab) {
        Control* next = NextInTabOrder(target, shift & vbShiftMask);
        if (next) (void)SetFocusTo(next);
        return;
    }
    bool controlTakesIt = target && target->WantsReturn();
    if ((keyCode == vbKeyReturn || keyCode == vbKeyEscape) && !controlTakesIt) {
        if (CommandButton* b = FindButton(Controls(), keyCode == vbKeyReturn)) {
            b->OnClick();
            return;
        }
    }
    int16_t code = keyCode;
    if ((keyPreview_ || !target) && events.KeyDown) events.KeyDown(code, shift);
    if (target && code != 0 && target->events.KeyDown) target->events.KeyDown(code, shift);
    if (code == 0) return;
    if (target) target->OnKey(code, shift);
    if (code == vbKeyBack || code == vbKeyReturn || code == vbKeyEscape || code == vbKeySpace) {
        DeliverChar(*this, target, char16_t(code));
    }
    if (target && target->events.KeyUp) target->events.KeyUp(code, shift);
}

bool Form::PressAccessKey(char16_t letter) {
    char16_t wanted = FoldCase(letter);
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
                if (i == 0 || text[i - 1] != u'\r') PressKey(vbKeyReturn);
                break;
            case u'\t': PressKey(vbKeyTab); break;
            case u'\b': PressKey(vbKeyBack); break;
            case u' ': PressKey(vbKeySpace); break;
            default: DeliverChar(*this, active_, c);
        }
    }
}

Menu& Form::AddMenu(std::u16string name, std::u16string caption) {
    menus_.push_back(host::MakeObject<Menu>(this, std::move(name), std::move(caption)));
    return *menus_.back().get();
}

Menu* Form::FindMenu(std::u16string_view name) const {
    for (const auto& menu : menus_) {
        if (EqualsNoCase(menu->Name(), name)) return menu.get();
        if (Menu* inner = menu->Find(name)) return inner;
    }
    return nullptr;
}

void Form::PopupMenu(Menu& menu, uint32_t flags, std::optional<int32_t> x, std::optional<int32_t> y,
                     const Menu* defaultItem) {
    PopupMenuChooser chooser;
    {
        std::lock_guard lock(TheChooser().mutex);
        chooser = TheChooser().chooser;
    }
    Menu* chosen = chooser ? chooser(PopupMenuRequest{menu, flags, x, y, defaultItem}) : nullptr;
    if (chosen && chosen->Enabled() && chosen->Visible() && chosen->Click) chosen->Click();
}

void Form::OnMouseMessage(uint32_t message, WPARAM wParam, LPARAM lParam) {
    // wParam holds the buttons and keys down, lParam the position in pixels
    // (x in the low 16 bits, y in the high, each signed).
    int16_t buttons = int16_t(((wParam & kMkLButton) ? 1 : 0) | ((wParam & kMkRButton) ? 2 : 0) |
                              ((wParam & kMkMButton) ? 4 : 0));
    int16_t shift =
        int16_t(((wParam & kMkShift) ? vbShiftMask : 0) | ((wParam & kMkControl) ? vbCtrlMask : 0));
    float x = float(Screen::TwipsX(int16_t(lParam & 0xFFFF)));
    float y = float(Screen::TwipsY(int16_t((lParam >> 16) & 0xFFFF)));
    // The button a press or release is about: 1 left, 2 right, 4 middle.
    uint32_t offset = message - kWmMouseMove;
    int16_t button = int16_t(offset <= 3 ? 1 : offset <= 6 ? 2 : 4);
    bool down = offset == 1 || offset == 4 || offset == 7;
    bool up = offset == 2 || offset == 5 || offset == 8;
    if (message == kWmMouseMove) {
        if (events.MouseMove) events.MouseMove(buttons, shift, x, y);
    } else if (down) {
        if (events.MouseDown) events.MouseDown(button, shift, x, y);
    } else if (up) {
        if (events.MouseUp) events.MouseUp(button, shift, x, y);
        if (button == 1 && events.Click) events.Click();
    }
}

LRESULT Form::WindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtr(window, GWLP_USERDATA));
    if (form && message == WM_TIMER) {
        for (const auto& c : form->controls_) {
            auto* timer = dynamic_cast<Timer*>(c.get());
            if (timer && TimerId(*timer) == uintptr_t(wParam)) {
                timer->Tick();
                break;
            }
        }
        return 0;
    }
    if (form && message == WM_CLOSE) {
        form->Unload();
        return 0;
    }
    if (form && message >= kWmMouseFirst && message <= kWmMouseLast) {
        form->OnMouseMessage(message, wParam, lParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Form::CreateWindows() {
    if (hwnd_) return;
    RegisterClasses(&Form::WindowProc);
    hwnd_ = CreateWindowExW(0, kFormClass, caption_.c_str(), WS_OVERLAPPED, Screen::PixelsX(left_),
                            Screen::PixelsY(top_), Screen::PixelsX(Width()),
                            Screen::PixelsY(Height()), nullptr, nullptr, nullptr, nullptr);
    if (!hwnd_) return;
    SetWindowLongPtr(hwnd_, GWLP_USERDATA, reinterpret_cast<intptr_t>(this));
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
    if (auto* timer = dynamic_cast<Timer*>(control)) ArmTimer(*timer);
}

void Form::DestroyWindows() {
    if (!hwnd_) return;
    SetWindowLongPtr(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);  // the controls' windows and every timer with it
    hwnd_ = nullptr;
    for (const auto& c : controls_) c->hwnd_ = nullptr;
}

void Form::ArmTimer(Timer& timer) {
    if (!hwnd_) return;
    if (timer.Running()) {
        SetTimer(hwnd_, TimerId(timer), uint32_t(timer.Interval()), nullptr);
    } else {
        KillTimer(hwnd_, TimerId(timer));
    }
}

POINT Form::ClientOriginPixels() const {
    return POINT{FrameWidth(), FrameWidth() + CaptionHeight()};
}

void Form::PaintTree(HDC dc, Control* container, POINT origin, const RECT& clip) {
    for (const auto& owned : controls_) {
        Control* c = owned.get();
        if (c->Container() != container || !c->Visible()) continue;
        int x = origin.x + Screen::PixelsX(c->Left()), y = origin.y + Screen::PixelsY(c->Top());
        RECT rect{x, y, x + Screen::PixelsX(c->Width()), y + Screen::PixelsY(c->Height())};
        RECT visible = IntersectRects(clip, rect);
        if (visible.Empty()) continue;
        int saved = SaveDC(dc);
        HRGN region = CreateRectRgn(visible.left, visible.top, visible.right, visible.bottom);
        SelectClipRgn(dc, region);
        DeleteObject(region);
        SetViewportOrgEx(dc, rect.left, rect.top, nullptr);
        c->Paint(dc, rect.Width(), rect.Height());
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
    bool shaped = hwnd_ && GetWindowRgn(hwnd_, region) != RGN_ERROR;
    DeleteObject(region);
    if (shaped || paintedShaped_) dirty_ = true;
    paintedShaped_ = shaped;
    if (!dirty_ || !bitmap_) return bitmap_;
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap_);
    RECT r{0, 0, width, height};
    if (borderStyle_ != 0) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        for (int i = 2; i < FrameWidth(); ++i) {
            FrameRect(dc, r, GetSysColorBrush(COLOR_ACTIVEBORDER));
            r = InflateRect(r, -1, -1);
        }
        RECT bar{r.left, r.top, r.right, r.top + CaptionHeight() - 1};
        classic::Fill(dc, bar, COLOR_ACTIVECAPTION);
        classic::Fill(dc, RECT{bar.left, bar.bottom, bar.right, bar.bottom + 1}, COLOR_BTNFACE);
        // Caption buttons: close, and for sizable forms maximize and minimize.
        int right = bar.right - 2;
        RECT close{right - 16, bar.top + 2, right, bar.top + 16};
        CloseGlyph(dc, classic::ButtonFrame(dc, close, false, false));
        right = close.left - 2;
        if (borderStyle_ == 2) {
            RECT max{right - 16, close.top, right, close.bottom};
            MaximizeGlyph(dc, classic::ButtonFrame(dc, max, false, false));
            RECT min{max.left - 16, close.top, max.left, close.bottom};
            MinimizeGlyph(dc, classic::ButtonFrame(dc, min, false, false));
            right = min.left - 2;
        }
        auto bold = host::MakeObject<runtime::Font>(font_->Name(), font_->Size(), true);
        int saved = SaveDC(dc);
        SelectObject(dc, bold->Handle());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        RECT text{bar.left + 2, bar.top, right - 2, bar.bottom};
        DrawText(dc, caption_, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        RestoreDC(dc, saved);
    }
    POINT origin = ClientOriginPixels();
    RECT client{origin.x, origin.y, width - FrameWidth(), height - FrameWidth()};
    classic::FillColor(dc, client, PaintColor(backColor_));
    if (events.Paint) {
        int saved = SaveDC(dc);
        SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
        IntersectClipRect(dc, 0, 0, client.Width(), client.Height());
        events.Paint(dc);
        RestoreDC(dc, saved);
    }
    PaintTree(dc, nullptr, origin, client);
    DeleteDC(dc);
    PaintOutsideRegion();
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
        FillRgn(dc, outside, GetSysColorBrush(COLOR_BACKGROUND));
        DeleteDC(dc);
        DeleteObject(outside);
    }
    DeleteObject(region);
}

Status Form::SaveAsPng(const std::string& path) {
    HBITMAP picture = Picture();
    if (!picture) return Error{7, "Out of memory"};
    return SavePng(picture, path);
}

void ShowAbout(std::u16string_view appTitle, std::u16string_view text) {
    MessageBox(nullptr, std::u16string(text), u"About " + std::u16string(appTitle),
               MB_OK | MB_ICONINFORMATION);
}

}  // namespace runtime
