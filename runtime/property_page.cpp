// Property pages: the protocol, the standard colour and font pages, and
// the frame.
#include "runtime/property_page.h"

#include <algorithm>

#include "host/variant.h"
#include "platform/msgbox.h"
#include "runtime/classic.h"
#include "runtime/screen.h"

namespace runtime {

using namespace platform;

// ---- PropertyPage ----

void PropertyPage::Activate() {
    // Each activation builds a new dialog and fills it from the objects in order. Where several
    // objects have the same property, the two standard pages end up showing the value of the last
    // one, because each Fill writes over the one before.
    dialog_ = std::make_unique<Dialog>(template_);
    // The handler captures this, so the page must stay at its address for as long as the dialog
    // can raise commands.
    dialog_->Command = [this](int id, int code) { OnCommand(*dialog_, id, code); };
    for (const auto& object : objects_) Fill(*dialog_, object.get());
    AfterFill(*dialog_);
    // Cleared last, so that a change reported while the controls were being filled does not leave
    // the page dirty.
    dirty_ = false;
}

void PropertyPage::Apply() {
    // Without a dialog there are no edited values to store, as on a page that was not activated.
    if (!dialog_) return;
    for (const auto& object : objects_) Store(*dialog_, object.get());
    dirty_ = false;
}

void PropertyPage::OnCommand(Dialog&, int, int code) {
    // These codes stand for a changed edit, a clicked button, a finished combo choice and a new
    // list selection; other notifications leave the page as it is.
    if (code == EN_CHANGE || code == BN_CLICKED || code == CBN_SELENDOK || code == LBN_SELCHANGE) {
        MarkChanged();
    }
}

void PropertyPage::MarkChanged() {
    // The site hears only of the step from clean to dirty, not of every keystroke. Apply clears
    // the flag, so the next change after it is reported again.
    if (dirty_) return;
    dirty_ = true;
    if (site_) site_(PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE);
}

namespace {

using K = DialogItemKind;

struct NamedColor {
    const char16_t* name;
    // Red is in the lowest byte and blue in the third: Dark Red is 0x000080 and Blue is 0xFF0000.
    host::OLE_COLOR color;
};

// The palette list shows these rows in this order, and OnCommand uses the chosen row as an index
// into the table.
constexpr NamedColor kStandardColors[] = {
    {u"Black", 0x000000},       {u"Dark Red", 0x000080},   {u"Dark Green", 0x008000},
    {u"Dark Yellow", 0x008080}, {u"Dark Blue", 0x800000},  {u"Dark Magenta", 0x800080},
    {u"Dark Cyan", 0x808000},   {u"Light Gray", 0xC0C0C0}, {u"Gray", 0x808080},
    {u"Red", 0x0000FF},         {u"Green", 0x00FF00},      {u"Yellow", 0x00FFFF},
    {u"Blue", 0xFF0000},        {u"Magenta", 0xFF00FF},    {u"Cyan", 0xFFFF00},
    {u"White", 0xFFFFFF}};

// A name's position is the system colour's index, so the order must not change: Window Background
// is row 5 and stands for 0x80000005.
constexpr const char16_t* kSystemColorNames[] = {u"Scroll Bars",
                                                 u"Desktop",
                                                 u"Active Title Bar",
                                                 u"Inactive Title Bar",
                                                 u"Menu Bar",
                                                 u"Window Background",
                                                 u"Window Frame",
                                                 u"Menu Text",
                                                 u"Window Text",
                                                 u"Active Title Bar Text",
                                                 u"Active Border",
                                                 u"Inactive Border",
                                                 u"Application Workspace",
                                                 u"Highlight",
                                                 u"Highlight Text",
                                                 u"Button Face",
                                                 u"Button Shadow",
                                                 u"Disabled Text",
                                                 u"Button Text",
                                                 u"Inactive Title Bar Text",
                                                 u"Button Highlight",
                                                 u"Button Dark Shadow",
                                                 u"Button Light Shadow",
                                                 u"ToolTip Text",
                                                 u"ToolTip"};

constexpr int kSystemColorCountShown = int(std::size(kSystemColorNames));

DialogTemplate ColorTemplate() {
    DialogTemplate t;
    t.cx = 250;
    t.cy = 110;
    // The id -1 marks items that the code does not address. The others use the page's constants,
    // by which Fill, Show and OnCommand reach them.
    t.items = {{-1, K::Label, u"Properties:", 6, 6, 110, 8},
               {StandardColorPage::kProperty, K::List, u"", 6, 16, 110, 88},
               {-1, K::Label, u"Color Set:", 124, 6, 120, 8},
               {StandardColorPage::kColorSet, K::DropDownCombo, u"", 124, 16, 120, 40},
               {-1, K::Label, u"Color Palette:", 124, 34, 120, 8},
               {StandardColorPage::kPalette, K::List, u"", 124, 44, 120, 60}};
    return t;
}

DialogTemplate FontTemplate() {
    DialogTemplate t;
    t.cx = 250;
    t.cy = 110;
    t.items = {{-1, K::Label, u"Properties:", 6, 6, 80, 8},
               {StandardFontPage::kProperty, K::List, u"", 6, 16, 80, 88},
               {-1, K::Label, u"Font:", 94, 6, 100, 8},
               {StandardFontPage::kFace, K::DropDownCombo, u"", 94, 16, 100, 60, true},
               {-1, K::Label, u"Size:", 200, 6, 40, 8},
               {StandardFontPage::kSize, K::Edit, u"", 200, 16, 40, 12},
               {-1, K::GroupBox, u"Effects", 94, 36, 146, 40},
               {StandardFontPage::kBold, K::CheckBox, u"Bold", 102, 48, 60, 10},
               {StandardFontPage::kItalic, K::CheckBox, u"Italic", 102, 60, 60, 10},
               {StandardFontPage::kUnderline, K::CheckBox, u"Underline", 166, 48, 68, 10},
               {StandardFontPage::kStrikeout, K::CheckBox, u"Strikeout", 166, 60, 68, 10}};
    return t;
}

// A property value read by name; nothing when the object lacks it.
std::optional<host::Variant> Read(host::IDispatch* object, std::u16string_view name) {
    // Any failure to read counts as a missing property, so callers skip it instead of reporting an
    // error.
    auto value = host::GetProperty(object, name);
    if (!value) return std::nullopt;
    return *value;
}

}  // namespace

// ---- StandardColorPage ----

StandardColorPage::StandardColorPage(std::vector<std::u16string> properties)
    : PropertyPage(PageInfo{u"Color", u"Color Properties", u""}, ColorTemplate()),
      properties_(std::move(properties)),
      colors_(properties_.size(), 0),
      edited_(properties_.size(), false) {}

host::OLE_COLOR StandardColorPage::ColorOf(std::u16string_view property) const {
    // The name must match exactly, including case. An unknown name gives 0, which is also the
    // value of black.
    for (size_t i = 0; i < properties_.size(); ++i) {
        if (properties_[i] == property) return colors_[i];
    }
    return 0;
}

void StandardColorPage::Fill(Dialog&, host::IDispatch* object) {
    // Runs once for each object, so a later object overwrites the colours of an earlier one. A
    // property that is missing or is no number leaves the entry as it was.
    for (size_t i = 0; i < properties_.size(); ++i) {
        auto value = Read(object, properties_[i]);
        if (!value) continue;
        auto number = host::ToI4(*value);
        // The cast keeps the bits, so the signed value -2147483643 becomes the system colour
        // 0x80000005.
        if (number) colors_[i] = host::OLE_COLOR(*number);
    }
}

void StandardColorPage::AfterFill(Dialog& dialog) {
    // The colours have just been read from the objects, so none of them counts as edited yet.
    std::fill(edited_.begin(), edited_.end(), false);
    dialog.FillCombo(kProperty, properties_);
    // The first property is selected at once, because ShowPalette reads the selected row; -1
    // selects nothing when the list is empty.
    dialog.SelectComboItem(kProperty, properties_.empty() ? -1 : 0);
    dialog.FillCombo(kColorSet, {u"Standard Colors", u"Windows System Colors"});
    ShowPalette(dialog);
}

// Shows the set of the current property's colour and selects that colour.
void StandardColorPage::ShowPalette(Dialog& dialog) {
    int32_t shown = dialog.List(kProperty)->ListIndex();
    host::OLE_COLOR color = shown >= 0 ? colors_[size_t(shown)] : 0;
    // The top bit tells a system colour from an RGB value, and so decides which of the two sets is
    // shown.
    bool system = (color & 0x80000000u) != 0;
    dialog.SelectComboItem(kColorSet, system ? 1 : 0);
    std::vector<std::u16string> names;
    // Stays -1 for a colour in neither table, such as 0x123456; the palette then shows no
    // selection, and the stored colour is kept.
    int32_t selected = -1;
    if (system) {
        for (int i = 0; i < kSystemColorCountShown; ++i) {
            names.push_back(kSystemColorNames[i]);
            // Row 15, Button Face, matches the colour 0x8000000F.
            if (color == (0x80000000u | uint32_t(i))) selected = i;
        }
    } else {
        for (int i = 0; i < int(std::size(kStandardColors)); ++i) {
            names.push_back(kStandardColors[i].name);
            if (color == kStandardColors[i].color) selected = i;
        }
    }
    dialog.FillCombo(kPalette, names);
    // Comes after FillCombo, since the index refers to the rows just put in.
    dialog.SelectComboItem(kPalette, selected);
}

void StandardColorPage::OnCommand(Dialog& dialog, int id, int code) {
    // Choosing another property changes what is shown and no colour, so the page is not marked as
    // changed.
    if (id == kProperty && code == LBN_SELCHANGE) return ShowPalette(dialog);
    if (id == kColorSet && code == CBN_SELENDOK) {
        // Switching the set only refills the palette. The property keeps its colour until a
        // palette row is chosen, so nothing is marked here either.
        bool system = dialog.Combo(kColorSet)->ListIndex() == 1;
        std::vector<std::u16string> names;
        if (system) {
            names.assign(std::begin(kSystemColorNames), std::end(kSystemColorNames));
        } else {
            for (const auto& c : kStandardColors) names.push_back(c.name);
        }
        dialog.FillCombo(kPalette, names);
        return;
    }
    if (id != kPalette || code != LBN_SELCHANGE) return;
    int32_t property = dialog.List(kProperty)->ListIndex();
    int32_t chosen = dialog.List(kPalette)->ListIndex();
    // Both lists need a selection: one says which colour to change, the other what to change it
    // to.
    if (property < 0 || chosen < 0) return;
    bool system = dialog.Combo(kColorSet)->ListIndex() == 1;
    // With the system set, row 15 gives 0x8000000F; with the standard set, row 9 gives 0x0000FF,
    // which is red. The row must be read against the set now shown, as both lists begin at 0.
    colors_[size_t(property)] =
        system ? (0x80000000u | uint32_t(chosen)) : kStandardColors[size_t(chosen)].color;
    edited_[size_t(property)] = true;
    MarkChanged();
}

void StandardColorPage::Store(Dialog&, host::IDispatch* object) {
    for (size_t i = 0; i < properties_.size(); ++i) {
        // Skipping unedited properties matters with several objects: the page holds one colour per
        // property, and writing it unasked would give every object the last one's value.
        if (!edited_[i]) continue;
        (void)host::PutProperty(object, properties_[i], host::Variant(int32_t(colors_[i])));
    }
}

// ---- StandardFontPage ----

StandardFontPage::StandardFontPage(std::vector<std::u16string> properties)
    : PropertyPage(PageInfo{u"Font", u"Font Properties", u""}, FontTemplate()),
      properties_(std::move(properties)),
      fonts_(properties_.size()),
      edited_(properties_.size(), false) {}

void StandardFontPage::Fill(Dialog&, host::IDispatch* object) {
    for (size_t i = 0; i < properties_.size(); ++i) {
        auto value = Read(object, properties_[i]);
        // The property must hold an object that is not null. Its members are read by name, so it
        // need not be the run time's own Font.
        if (!value || value->vt() != host::VT_DISPATCH || !value->Dispatch()) continue;
        // A borrowed pointer, used only while value is in scope and holds the font.
        host::IDispatch* font = value->Dispatch().get();
        Description& d = fonts_[i];
        // Each member is read separately; one that is missing or cannot be converted leaves its
        // field in the description unchanged.
        if (auto v = Read(font, u"Name"); v && host::ToStr(*v)) d.face = *host::ToStr(*v);
        if (auto v = Read(font, u"Size"); v && host::ToR8(*v)) d.size = *host::ToR8(*v);
        if (auto v = Read(font, u"Bold"); v && host::ToBool(*v)) d.bold = *host::ToBool(*v);
        if (auto v = Read(font, u"Italic"); v && host::ToBool(*v)) d.italic = *host::ToBool(*v);
        if (auto v = Read(font, u"Underline"); v && host::ToBool(*v)) {
            d.underline = *host::ToBool(*v);
        }
        if (auto v = Read(font, u"Strikethrough"); v && host::ToBool(*v)) {
            d.strikeout = *host::ToBool(*v);
        }
    }
}

void StandardFontPage::AfterFill(Dialog& dialog) {
    std::fill(edited_.begin(), edited_.end(), false);
    dialog.FillCombo(kProperty, properties_);
    dialog.SelectComboItem(kProperty, properties_.empty() ? -1 : 0);
    std::vector<std::u16string> faces{u"Arial", u"Courier New", u"MS Sans Serif",
                                      u"Times New Roman"};
    // Adds the faces in use that the fixed list lacks, each once, so that the current face can be
    // found in the list.
    for (const Description& d : fonts_) {
        if (std::find(faces.begin(), faces.end(), d.face) == faces.end()) faces.push_back(d.face);
    }
    dialog.FillCombo(kFace, faces);
    // shown_ is the index of the font in the controls, or -1 for none. It must be set before Show,
    // which reads it.
    shown_ = properties_.empty() ? -1 : 0;
    Show(dialog);
}

void StandardFontPage::Show(Dialog& dialog) {
    if (shown_ < 0) return;
    const Description& d = fonts_[size_t(shown_)];
    dialog.SetItemText(kFace, d.face);
    dialog.SetItemText(kSize, host::FormatDouble(d.size));
    dialog.Check(kBold, d.bold);
    dialog.Check(kItalic, d.italic);
    dialog.Check(kUnderline, d.underline);
    dialog.Check(kStrikeout, d.strikeout);
}

// Reads every control, whichever of them changed, into the description of the font shown, and
// marks that font for Store.
void StandardFontPage::Take(Dialog& dialog) {
    if (shown_ < 0) return;
    Description& d = fonts_[size_t(shown_)];
    d.face = dialog.GetItemText(kFace);
    auto size = host::ParseNumber(dialog.GetItemText(kSize));
    // A size that is no number or lies outside the range keeps the previous one: 0 and 3000 are
    // ignored, 2048 is taken. The other fields are still taken over.
    if (size && *size > 0 && *size <= 2048) d.size = *size;
    d.bold = dialog.IsChecked(kBold);
    d.italic = dialog.IsChecked(kItalic);
    d.underline = dialog.IsChecked(kUnderline);
    d.strikeout = dialog.IsChecked(kStrikeout);
    edited_[size_t(shown_)] = true;
}

void StandardFontPage::OnCommand(Dialog& dialog, int id, int code) {
    if (id == kProperty) {
        if (code != LBN_SELCHANGE) return;
        // The font shown before needs no saving here, because each command from the other controls
        // has already put its values into fonts_. The index must change before Show, or the old
        // font would be shown again.
        shown_ = dialog.List(kProperty)->ListIndex();
        Show(dialog);
        return;
    }
    // Reached for a command of any control but the property list, whatever its code; the filter in
    // PropertyPage::OnCommand does not apply to this page.
    Take(dialog);
    MarkChanged();
}

void StandardFontPage::Store(Dialog&, host::IDispatch* object) {
    for (size_t i = 0; i < properties_.size(); ++i) {
        // Fonts that were not edited are left alone, so objects with different fonts keep their
        // own.
        if (!edited_[i]) continue;
        const Description& d = fonts_[i];
        // Makes a new font for each property of each object, so no two of them are handed the same
        // font object.
        auto font = host::MakeObject<Font>(d.face, d.size, d.bold);
        font->SetItalic(d.italic);
        font->SetUnderline(d.underline);
        font->SetStrikethrough(d.strikeout);
        (void)host::PutProperty(object, properties_[i], host::Variant(font->AsDispatch()));
    }
}

// ---- PropertyPageFrame ----

namespace {

constexpr int kMargin = 6, kTabHeight = 20, kButtonWidth = 75, kButtonHeight = 23;

}  // namespace

// The order of the steps matters: the pages' sizes fix the page area, that fixes the window's size
// and the place of the buttons, and SelectPage comes after the buttons because it ends by enabling
// or disabling them.
PropertyPageFrame::PropertyPageFrame(std::u16string caption,
                                     std::vector<host::ComPtr<host::IDispatch>> objects,
                                     std::vector<std::unique_ptr<PropertyPage>> pages)
    : pages_(std::move(pages)), form_(u"PropertyPages") {
    form_.SetCaption(std::move(caption));
    form_.SetBorderStyle(3);
    SIZE largest{0, 0};
    for (auto& page : pages_) {
        page->SetObjects(objects);
        // The status value is not needed, since UpdateButtons asks the pages themselves. The
        // handler captures this, so the frame must stay where it is while its pages can report
        // changes.
        page->SetPageSite([this](uint32_t) { UpdateButtons(); });
        const DialogTemplate& t = page->Template();
        // An empty dialog with the page's size and font serves only to turn the template's units
        // into pixels; it is gone at the end of the loop's turn.
        Dialog probe(DialogTemplate{t.cx, t.cy, t.fontName, t.fontSize, {}});
        largest.cx = std::max(largest.cx, probe.PixelSize().cx);
        largest.cy = std::max(largest.cy, probe.PixelSize().cy);
    }
    // The area is 4 pixels wider and higher than the largest page. Pages are drawn 2 pixels in
    // from its corner, which leaves 2 pixels for the raised edge on every side.
    pageArea_ = RECT{kMargin, kMargin + kTabHeight, kMargin + largest.cx + 4,
                     kMargin + kTabHeight + largest.cy + 4};
    int width = pageArea_.right + kMargin;
    int buttonsTop = pageArea_.bottom + kMargin;
    // The layout is computed in pixels, while the form and its buttons are placed in twips.
    form_.SetClientSize(Screen::TwipsX(width),
                        Screen::TwipsY(buttonsTop + kButtonHeight + kMargin));
    struct Spec {
        const char16_t* name;
        const char16_t* caption;
        // Where the loop stores the button it makes, so that the frame can reach it later through
        // ok_, cancel_, apply_ or help_.
        CommandButton** slot;
        std::function<void()> click;
    };
    Spec specs[] = {{u"cmdOK", u"OK", &ok_, [this] { Ok(); }},
                    {u"cmdCancel", u"Cancel", &cancel_, [this] { Cancel(); }},
                    {u"cmdApply", u"&Apply", &apply_, [this] { Apply(); }},
                    {u"cmdHelp", u"Help", &help_, [this] {
                         const std::u16string& file = pages_[active_]->Info().helpFile;
                         MessageBox(nullptr, u"Help file: " + file, form_.Caption(), MB_OK);
                     }}};
    // Sets the row of four buttons and three gaps against the right margin. For a width of 400, x
    // starts at 400 - 6 - 300 - 18 = 76, and the last button runs from 319 to 394.
    int x = width - kMargin - 4 * kButtonWidth - 3 * kMargin;
    for (Spec& spec : specs) {
        CommandButton* b = *form_.Add<CommandButton>(spec.name);
        b->SetCaption(spec.caption);
        b->Move(Screen::TwipsX(x), Screen::TwipsY(buttonsTop), Screen::TwipsX(kButtonWidth),
                Screen::TwipsY(kButtonHeight));
        b->events.Click = spec.click;
        *spec.slot = b;
        x += kButtonWidth + kMargin;
    }
    // The Enter key presses the default button and Escape the cancel button.
    ok_->SetDefault(true);
    cancel_->SetCancel(true);
    form_.events.Paint = [this](HDC dc) {
        // Tabs across the top, the chosen one raised into the page.
        SelectObject(dc, form_.Font()->Handle());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        RECT page = pageArea_;
        DrawEdge(dc, &page, EDGE_RAISED, BF_RECT | BF_SOFT);
        int x = kMargin;
        for (size_t i = 0; i < pages_.size(); ++i) {
            SIZE text{};
            GetTextExtentPoint32(dc, pages_[i]->Info().title, &text);
            bool chosen = i == active_;
            // A tab is 12 pixels wider than its title. The chosen one starts 2 pixels higher and
            // reaches 1 pixel into the page area, so that its face covers the page's top edge and
            // the two look joined.
            RECT tab{x, kMargin + (chosen ? 0 : 2), x + text.cx + 12,
                     pageArea_.top + (chosen ? 1 : 0)};
            RECT edge = tab;
            DrawEdge(dc, &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
            classic::Fill(dc, RECT{tab.left + 2, tab.top + 2, tab.right - 2, tab.bottom},
                          COLOR_BTNFACE);
            RECT label{tab.left, tab.top, tab.right, tab.bottom};
            DrawText(dc, pages_[i]->Info().title, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            x = tab.right;
        }
        // The page's dialog is a form of its own; its picture is copied into the frame, and a page
        // without a dialog leaves the area blank.
        if (Dialog* d = pages_[active_]->dialog()) {
            HBITMAP picture = d->form().Picture();
            HDC source = CreateCompatibleDC(dc);
            HBITMAP old = SelectObject(source, picture);
            SIZE size = GetBitmapSize(picture);
            BitBlt(dc, pageArea_.left + 2, pageArea_.top + 2, size.cx, size.cy, source, 0, 0,
                   SRCCOPY);
            // Puts the old bitmap back before the DC is deleted, so that the page's picture is no
            // longer selected anywhere.
            SelectObject(source, old);
            DeleteDC(source);
        }
    };
    if (!pages_.empty()) SelectPage(0);
    form_.Show();
}

void PropertyPageFrame::SelectPage(size_t index) {
    // An index past the last page is ignored and the current page stays.
    if (index >= pages_.size()) return;
    active_ = index;
    PropertyPage& page = *pages_[index];
    // A page is built when it is first shown. Activating it again on each visit would read the
    // objects anew and lose edits that were not applied yet.
    if (!page.Active()) {
        page.Activate();
        page.dialog()->form().Show();
    }
    UpdateButtons();
    form_.Invalidate();
}

bool PropertyPageFrame::ApplyEnabled() const {
    // Looks at every page, because edits may wait on one that is not shown.
    return std::any_of(pages_.begin(), pages_.end(),
                       [](const auto& p) { return p->IsPageDirty(); });
}

bool PropertyPageFrame::HelpEnabled() const {
    // The test for an empty list must come first, since pages_[active_] needs a page to exist.
    return !pages_.empty() && !pages_[active_]->Info().helpFile.empty();
}

void PropertyPageFrame::UpdateButtons() {
    apply_->SetEnabled(ApplyEnabled());
    help_->SetEnabled(HelpEnabled());
}

void PropertyPageFrame::Apply() {
    for (auto& page : pages_) {
        // Clean pages are skipped, so their objects receive no writes.
        if (page->IsPageDirty()) page->Apply();
    }
    // Apply clears a page's flag without calling its site, so the buttons have to be updated here.
    UpdateButtons();
}

void PropertyPageFrame::Ok() {
    // Storing must come before closing: Cancel deactivates the pages, and a page without a dialog
    // stores nothing.
    Apply();
    Cancel();
}

void PropertyPageFrame::Cancel() {
    closed_ = true;
    // Edits that were not applied are dropped here, as nothing is stored on this way out.
    for (auto& page : pages_) page->Deactivate();
    form_.Hide();
}

HBITMAP PropertyPageFrame::Picture() {
    // Asks for a repaint first, so that the picture shows the pages' present state and not an
    // earlier drawing.
    form_.Invalidate();
    return form_.Picture();
}

int32_t ReadIntProperty(host::IDispatch* object, std::u16string_view name) {
    host::Result<host::Variant> v = host::GetProperty(object, name);
    // A missing property and one that is no number both give 0, so a caller cannot tell them from
    // a real 0.
    if (!v) return 0;
    host::Result<int32_t> n = host::ToI4(*v);
    return n ? *n : 0;
}

std::u16string ReadTextProperty(host::IDispatch* object, std::u16string_view name) {
    host::Result<host::Variant> v = host::GetProperty(object, name);
    // As with numbers, a failed read or conversion gives an empty text and no error.
    if (!v) return {};
    host::Result<std::u16string> text = host::ToStr(*v);
    return text ? *text : std::u16string();
}

// The result of the write is dropped, so the caller does not learn whether the object accepted the
// value.
void WriteProperty(host::IDispatch* object, std::u16string_view name, host::Variant value) {
    (void)host::PutProperty(object, name, std::move(value));
}

}  // namespace runtime
