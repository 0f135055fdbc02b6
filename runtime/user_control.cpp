// User controls: the surface, the site and extender, and the handlers.
#include "runtime/user_control.h"

#include "runtime/screen.h"

namespace runtime {

using namespace platform;

// Wires the surface's events to the virtual handlers. Each lambda makes a virtual call when the
// event comes, so the author's override runs. They hold this, so the object must stay where it is.
// With no border, the client area is the whole control.
UserControlBase::UserControlBase() : surface_(u"UserControl") {
    surface_.SetBorderStyle(0);
    surface_.events.Paint = [this](HDC dc) { Paint(dc); };
    surface_.events.MouseDown = [this](int16_t b, int16_t s, float x, float y) {
        MouseDown(b, s, x, y);
    };
    surface_.events.MouseUp = [this](int16_t b, int16_t s, float x, float y) {
        MouseUp(b, s, x, y);
    };
    surface_.events.MouseMove = [this](int16_t b, int16_t s, float x, float y) {
        MouseMove(b, s, x, y);
    };
    surface_.events.Click = [this] { Click(); };
}

Control* UserControlBase::Extender() const {
    host::IControlSite* site = state_.Site();
    if (!site) return nullptr;
    host::ComPtr<IExtenderSite> extender;
    if (host::Failed(site->QueryInterface(IExtenderSite::Iid(), extender.PutVoid())))
        return nullptr;
    // The reference to the site is released on return; the control itself is returned without one,
    // so callers must not keep it beyond the life of its container.
    return extender->ExtenderControl();
}

Form* UserControlBase::ParentForm() const {
    Control* extender = Extender();
    return extender ? &extender->Parent() : nullptr;
}

void UserControlBase::Refresh() {
    state_.Refresh();
}

// The site is stored first, because the user mode is read through it. When the site is taken away,
// the surface keeps its last mode.
void UserControlBase::SiteChanged(host::IControlSite* site) {
    state_.SetSite(site);
    if (site) surface_.SetUserMode(state_.UserMode());
}

void UserControlBase::PaintTo(HDC dc, const host::Rect& bounds) {
    if (bounds.Width() <= 0 || bounds.Height() <= 0) return;
    // Bounds are in pixels, the surface in twips: 300 pixels become 4500. This sizes the surface
    // alone and does not raise Resize.
    surface_.SetClientSize(Screen::TwipsX(bounds.Width()), Screen::TwipsY(bounds.Height()));
    HBITMAP picture = surface_.Picture();
    HDC source = CreateCompatibleDC(dc);
    HBITMAP old = SelectObject(source, picture);
    BitBlt(dc, bounds.left, bounds.top, bounds.Width(), bounds.Height(), source, 0, 0, SRCCOPY);
    // A bitmap should not be left selected in a context that is being deleted, so the old one goes
    // back first.
    SelectObject(source, old);
    DeleteDC(source);
}

// The new size is stored and given to the surface before the handler runs, since the handler lays
// out the constituents from Width() and Height().
void UserControlBase::Resized(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    surface_.SetClientSize(width, height);
    Resize();
}

void UserControlBase::Shown(bool visible) {
    // Repeated notices are dropped here, so Show and Hide alternate.
    if (visible == shown_) return;
    shown_ = visible;
    if (visible) {
        surface_.Show();
        Show();
    } else {
        surface_.Hide();
        Hide();
    }
}

host::HRESULT UserControlBase::DoInitNew() {
    InitProperties();
    // Cleared after the handler, so that values set while initializing do not count as unsaved
    // changes.
    state_.SetDirty(false);
    return host::S_OK;
}

host::HRESULT UserControlBase::DoLoad(host::IPropertyBag* bag) {
    host::Status read = ReadProperties(bag);
    if (!read) return read.error().scode;
    state_.SetDirty(false);
    return host::S_OK;
}

// The flag survives a failed write, and also a save with clearDirty false.
host::HRESULT UserControlBase::DoSave(host::IPropertyBag* bag, bool clearDirty) {
    host::Status written = WriteProperties(bag);
    if (!written) return written.error().scode;
    if (clearDirty) state_.SetDirty(false);
    return host::S_OK;
}

// Sets used to true or leaves it alone, so the caller must start it as false. KeyDown works on a
// copy and may replace the key; the constituent gets the replaced one.
void UserControlBase::KeyFromContainer(int16_t keyCode, int16_t shift, bool* used) {
    int16_t code = keyCode;
    KeyDown(code, shift);
    if (code == 0) {
        *used = true;
        return;
    }
    // Keys go on to the constituent control that has the focus.
    if (surface_.ActiveControl()) {
        surface_.PressKey(code, shift);
        *used = true;
    }
}

void UserControlBase::CharFromContainer(char16_t c) {
    int16_t ascii = int16_t(c);
    KeyPress(ascii);
    // Backspace, Return, Escape and Space reached the constituent control
    // with their key already.
    bool fromKey = ascii == 8 || ascii == 13 || ascii == 27 || ascii == 32;
    // Tests the character as KeyPress left it: 0 drops it, and a changed one is typed in its
    // changed form.
    if (ascii != 0 && !fromKey && surface_.ActiveControl()) {
        surface_.Type(std::u16string(1, char16_t(ascii)));
    }
}

// The handler runs before the button is clicked, so the bar logs key N; and then next;.
void UserControlBase::AccessKeyFromContainer(char16_t key) {
    AccessKeyPress(int16_t(key));
    surface_.PressAccessKey(key);
}

}  // namespace runtime
