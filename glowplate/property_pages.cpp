// The display control's property pages.
#include "glowplate/property_pages.h"

namespace glowplate {

namespace {

using host::IDispatch;
using host::Variant;
using runtime::Dialog;
using runtime::DialogItemKind;
using runtime::DialogTemplate;
using runtime::PageInfo;
using K = DialogItemKind;

// Builds the control's own property pages and the list that shows them with the standard colour
// page. Page gives the three dialogs one size and font, and each page class hands its item table
// to the PropertyPage base at construction. Fill then copies the control's properties into the
// dialog items, and Store copies them back, both by property name through IDispatch. The pages
// hold no values of their own between the two, so the identifiers in a template must match those
// its Fill and Store use.
DialogTemplate Page(std::vector<runtime::DialogItem> items) {
    DialogTemplate t;
    t.cx = 253;
    t.cy = 121;
    t.fontName = u"MS Sans Serif";
    t.fontSize = 8;
    t.items = std::move(items);
    return t;
}

using runtime::ReadIntProperty;

std::u16string ReadText(IDispatch* object) {
    return runtime::ReadTextProperty(object, u"Text");
}

// The outcome of the write is dropped, so a value the control refuses doesn't stop the later
// writes of the same Store.
void WriteInt(IDispatch* object, const char16_t* name, int32_t value) {
    runtime::WriteProperty(object, name, Variant(value));
}

// The zero-based list index serves as the property value itself. The id must name a combo box in
// the page's template, because the result of Combo is dereferenced directly.
int32_t Selected(Dialog& d, int id) {
    return d.Combo(id)->ListIndex();
}

class GeneralPage : public runtime::PropertyPage {
  public:
    GeneralPage()
        : PropertyPage(
              PageInfo{u"General", u"General Properties", u"GenProp"},
              Page({{-1, K::Label, u"Digits Total", 28, 18, 36, 8},
                    {kIdDigitsTotal, K::Edit, u"", 68, 16, 40, 12},
                    {-1, K::Label, u"Digits After Comma", 126, 19, 60, 8},
                    {kIdDigitsAfterComma, K::Edit, u"", 190, 17, 40, 12},
                    {-1, K::Label, u"Value", 64, 55, 19, 8},
                    {kIdText, K::Edit, u"", 87, 53, 80, 12},
                    {kIdShowLeadingZeros, K::CheckBox, u"Show Leading Zeros", 87, 71, 81, 10}})) {}

  protected:
    void Fill(Dialog& d, IDispatch* object) override {
        d.SetItemInt(kIdDigitsTotal, ReadIntProperty(object, u"DigitsTotal"));
        d.SetItemInt(kIdDigitsAfterComma, ReadIntProperty(object, u"DigitsAfterComma"));
        d.SetItemText(kIdText, ReadText(object));
        // Any nonzero value ticks the box, while Store writes back 1 or 0, so a property holding 5
        // becomes 1 after an apply.
        d.Check(kIdShowLeadingZeros, ReadIntProperty(object, u"ShowLeadingZeros") != 0);
    }
    void Store(Dialog& d, IDispatch* object) override {
        // The total goes first because it is the upper limit for DigitsAfterComma. Going from 4
        // and 2 to 8 and 6, the 6 is in range only once the total is 8; in the reverse order it
        // would be refused.
        WriteInt(object, u"DigitsTotal", d.GetItemInt(kIdDigitsTotal));
        WriteInt(object, u"DigitsAfterComma", d.GetItemInt(kIdDigitsAfterComma));
        runtime::WriteProperty(object, u"Text", Variant(d.GetItemText(kIdText)));
        WriteInt(object, u"ShowLeadingZeros", d.IsChecked(kIdShowLeadingZeros) ? 1 : 0);
    }
};

class StylePage : public runtime::PropertyPage {
  public:
    StylePage()
        : PropertyPage(PageInfo{u"Style", u"Style Properties", u"StyleProp"},
                       Page({{-1, K::Label, u"Style", 24, 25, 16, 8},
                             {kIdStyle, K::DropDownCombo, u"", 51, 23, 98, 46, true},
                             {-1, K::Label, u"Digit Element Thickness", 24, 70, 77, 8},
                             {kIdThickness, K::Edit, u"", 106, 68, 40, 12},
                             {-1, K::Label, u"Digit Height", 24, 90, 38, 8},
                             {kIdHeight, K::Edit, u"", 106, 88, 40, 12}})) {}

  protected:
    void Fill(Dialog& d, IDispatch* object) override {
        // Item order matters, not the digits in the captions: item 0 has to be the rounded style
        // and item 1 the rectangular one, since the index is what gets stored.
        d.FillCombo(kIdStyle, {u"0 - Rounded", u"1 - Rectangular"});
        d.SelectComboItem(kIdStyle, ReadIntProperty(object, u"Style"));
        d.SetItemInt(kIdThickness, ReadIntProperty(object, u"Thickness"));
        d.SetItemInt(kIdHeight, ReadIntProperty(object, u"Height"));
    }
    void Store(Dialog& d, IDispatch* object) override {
        WriteInt(object, u"Style", Selected(d, kIdStyle));
        // The setter may store another number than the one typed: 4 becomes 4 / 2 * 2 + 1 = 5,
        // which shows the next time Fill runs.
        WriteInt(object, u"Thickness", d.GetItemInt(kIdThickness));
        WriteInt(object, u"Height", d.GetItemInt(kIdHeight));
    }
};

class BorderPage : public runtime::PropertyPage {
  public:
    BorderPage()
        : PropertyPage(PageInfo{u"Border", u"Border Properties", u"BordProp"},
                       Page({{-1, K::Label, u"Border style", 12, 13, 38, 8},
                             {kIdBorderStyle, K::DropDownCombo, u"", 56, 11, 98, 51, true},
                             {-1, K::GroupBox, u"Lumidex Digits Offset", 12, 31, 189, 57},
                             {-1, K::Label, u"Left", 33, 48, 13, 8},
                             {kIdOffsetLeft, K::Edit, u"", 56, 46, 40, 12},
                             {-1, K::Label, u"Top", 118, 48, 14, 8},
                             {kIdOffsetTop, K::Edit, u"", 142, 46, 40, 12}})) {}

  protected:
    void Fill(Dialog& d, IDispatch* object) override {
        // As on the style page, position is value: choosing the third item stores BorderStyle 2. A
        // new border style therefore belongs at the position equal to its number.
        d.FillCombo(kIdBorderStyle, {u"0 - None", u"1 - Normal", u"2 -  Raised", u"3 -  Lowered"});
        d.SelectComboItem(kIdBorderStyle, ReadIntProperty(object, u"BorderStyle"));
        d.SetItemInt(kIdOffsetLeft, ReadIntProperty(object, u"OffsetLeft"));
        d.SetItemInt(kIdOffsetTop, ReadIntProperty(object, u"OffsetTop"));
    }
    void Store(Dialog& d, IDispatch* object) override {
        WriteInt(object, u"BorderStyle", Selected(d, kIdBorderStyle));
        WriteInt(object, u"OffsetLeft", d.GetItemInt(kIdOffsetLeft));
        WriteInt(object, u"OffsetTop", d.GetItemInt(kIdOffsetTop));
    }
};

}  // namespace

// The page class is local to this file, so code elsewhere gets it through this function, as an
// owning pointer to the base class.
std::unique_ptr<runtime::PropertyPage> MakeGeneralPage() {
    return std::make_unique<GeneralPage>();
}

std::unique_ptr<runtime::PropertyPage> MakeStylePage() {
    return std::make_unique<StylePage>();
}

std::unique_ptr<runtime::PropertyPage> MakeBorderPage() {
    return std::make_unique<BorderPage>();
}

std::vector<std::unique_ptr<runtime::PropertyPage>> ControlPages() {
    // Each call makes new pages and passes their ownership to the caller. They are pushed one at a
    // time because an initializer list would have to copy the unique pointers.
    std::vector<std::unique_ptr<runtime::PropertyPage>> pages;
    pages.push_back(MakeGeneralPage());
    pages.push_back(MakeStylePage());
    pages.push_back(std::make_unique<runtime::StandardColorPage>(
        std::vector<std::u16string>{u"BackColor", u"ActiveColor", u"UnActiveColor"}));
    pages.push_back(MakeBorderPage());
    return pages;
}

}  // namespace glowplate
