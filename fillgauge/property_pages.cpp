// The gauge's property pages; see property_pages.h.
#include "fillgauge/property_pages.h"

namespace fillgauge {

namespace {

using host::IDispatch;
using host::Variant;
using runtime::Dialog;
using runtime::PageInfo;
using runtime::ReadIntProperty;
using runtime::WriteProperty;
using K = runtime::DialogItemKind;

runtime::DialogTemplate Page(int cx, int cy, std::vector<runtime::DialogItem> items) {
    runtime::DialogTemplate t;
    t.cx = cx;
    t.cy = cy;
    t.fontName = u"MS Sans Serif";
    t.fontSize = 8;
    t.items = std::move(items);
    return t;
}

int32_t Selected(Dialog& d, int id) {
    return d.Combo(id)->ListIndex();
}

void WriteInt(IDispatch* object, std::u16string_view name, int32_t value) {
    WriteProperty(object, name, Variant(value));
}

class GeneralPage : public runtime::PropertyPage {
  public:
    GeneralPage()
        : PropertyPage(PageInfo{u"General", u"General Properties", u""},
                       Page(225, 128,
                            {{-1, K::Label, u"Style", 34, 13, 16, 8},
                             {kIdBarStyle, K::DropDownCombo, u"", 56, 11, 98, 51},
                             {-1, K::Label, u"Segment", 165, 2, 29, 8},
                             {kIdSegmentSize, K::Edit, u"", 165, 11, 45, 12},
                             {-1, K::Label, u"Orientation", 15, 34, 35, 8},
                             {kIdOrientation, K::DropDownCombo, u"", 56, 32, 98, 54},
                             {-1, K::GroupBox, u"Indicator Bar Ranges", 15, 53, 195, 50},
                             {-1, K::Label, u"Minimal Value", 30, 68, 44, 8},
                             {kIdMinimalValue, K::Edit, u"", 30, 78, 45, 12},
                             {-1, K::Label, u"Normal Zone", 90, 68, 42, 8},
                             {kIdNormalZone, K::Edit, u"", 90, 78, 45, 12},
                             {-1, K::Label, u"Danger Zone", 150, 68, 43, 8},
                             {kIdDangerZone, K::Edit, u"", 150, 78, 45, 12},
                             {-1, K::Label, u"Current Value", 30, 112, 44, 8},
                             {kIdCurrentValue, K::Edit, u"", 90, 110, 45, 12}})) {}

  protected:
    void Fill(Dialog& d, IDispatch* object) override {
        d.FillCombo(kIdBarStyle, {u"0 - Solid", u"1 - Small Segmented", u"2 - Large Segmented",
                                  u"3 - Segmented by User"});
        d.FillCombo(kIdOrientation, {u"0 - Bottom to Top", u"1 - Top to Bottom",
                                     u"2 - Left to Right", u"3 - Right to Left"});
        d.SelectComboItem(kIdBarStyle, ReadIntProperty(object, u"BarStyle"));
        d.SetItemInt(kIdSegmentSize, ReadIntProperty(object, u"BarSegmentSize"));
        d.SelectComboItem(kIdOrientation, ReadIntProperty(object, u"BarOrientation"));
        d.SetItemInt(kIdMinimalValue, ReadIntProperty(object, u"MinimalValue"));
        d.SetItemInt(kIdNormalZone, ReadIntProperty(object, u"NormalZoneValue"));
        d.SetItemInt(kIdDangerZone, ReadIntProperty(object, u"DangerZoneValue"));
        d.SetItemInt(kIdCurrentValue, ReadIntProperty(object, u"CurrentValue"));
    }
    void AfterFill(Dialog& d) override { FollowStyle(d); }
    void Store(Dialog& d, IDispatch* object) override {
        WriteInt(object, u"BarStyle", Selected(d, kIdBarStyle));
        WriteInt(object, u"BarOrientation", Selected(d, kIdOrientation));
        WriteInt(object, u"MinimalValue", d.GetItemInt(kIdMinimalValue));
        WriteInt(object, u"CurrentValue", d.GetItemInt(kIdCurrentValue));
        WriteInt(object, u"NormalZoneValue", d.GetItemInt(kIdNormalZone));
        WriteInt(object, u"DangerZoneValue", d.GetItemInt(kIdDangerZone));
        WriteInt(object, u"BarSegmentSize", d.GetItemInt(kIdSegmentSize));
    }
    void OnCommand(Dialog& d, int id, int code) override {
        if (id == kIdBarStyle && code == runtime::CBN_SELENDOK) FollowStyle(d);
        PropertyPage::OnCommand(d, id, code);
    }

  private:
    // The segment box as the chosen style allows it.
    static void FollowStyle(Dialog& d) {
        switch (Selected(d, kIdBarStyle)) {
            case 1: d.SetItemInt(kIdSegmentSize, 2); break;
            case 2: d.SetItemInt(kIdSegmentSize, 20); break;
            case 3: break;
            default: d.SetItemInt(kIdSegmentSize, 0); break;
        }
        d.EnableItem(kIdSegmentSize, Selected(d, kIdBarStyle) == 3);
    }
};

class BorderPage : public runtime::PropertyPage {
  public:
    BorderPage()
        : PropertyPage(PageInfo{u"Border", u"Border Properties", u""},
                       Page(215, 105,
                            {{-1, K::Label, u"Border style", 12, 13, 38, 8},
                             {kIdBorderStyle, K::DropDownCombo, u"", 56, 11, 98, 51},
                             {-1, K::GroupBox, u"Indicator Bar Offset", 12, 31, 189, 57},
                             {-1, K::Label, u"Left", 33, 48, 13, 8},
                             {kIdOffsetLeft, K::Edit, u"", 56, 46, 40, 12},
                             {-1, K::Label, u"Right", 28, 68, 18, 8},
                             {kIdOffsetRight, K::Edit, u"", 56, 66, 40, 12},
                             {-1, K::Label, u"Top", 118, 48, 14, 8},
                             {kIdOffsetTop, K::Edit, u"", 142, 46, 40, 12},
                             {-1, K::Label, u"Bottom", 109, 68, 23, 8},
                             {kIdOffsetBottom, K::Edit, u"", 142, 66, 40, 12}})) {}

  protected:
    void Fill(Dialog& d, IDispatch* object) override {
        d.FillCombo(kIdBorderStyle, {u"0 - None", u"1 - Normal", u"2 -  Raised", u"3 -  Lowered"});
        d.SelectComboItem(kIdBorderStyle, ReadIntProperty(object, u"BorderStyle"));
        d.SetItemInt(kIdOffsetLeft, ReadIntProperty(object, u"BarOffsetLeft"));
        d.SetItemInt(kIdOffsetRight, ReadIntProperty(object, u"BarOffsetRight"));
        d.SetItemInt(kIdOffsetTop, ReadIntProperty(object, u"BarOffsetTop"));
        d.SetItemInt(kIdOffsetBottom, ReadIntProperty(object, u"BarOffsetBottom"));
    }
    void Store(Dialog& d, IDispatch* object) override {
        WriteInt(object, u"BorderStyle", Selected(d, kIdBorderStyle));
        WriteInt(object, u"BarOffsetLeft", d.GetItemInt(kIdOffsetLeft));
        WriteInt(object, u"BarOffsetTop", d.GetItemInt(kIdOffsetTop));
        WriteInt(object, u"BarOffsetRight", d.GetItemInt(kIdOffsetRight));
        WriteInt(object, u"BarOffsetBottom", d.GetItemInt(kIdOffsetBottom));
    }
};

class TextPage : public runtime::PropertyPage {
  public:
    TextPage()
        : PropertyPage(PageInfo{u"Text", u"Text Properties", u""},
                       Page(274, 86,
                            {{-1, K::Label, u"Text", 40, 21, 15, 8},
                             {kIdText, K::Edit, u"", 61, 19, 126, 12},
                             {-1, K::Label, u"Text Alignment", 7, 66, 48, 8},
                             {kIdTextAlignment, K::DropDownCombo, u"", 61, 64, 126, 71},
                             {-1, K::Label, u"Macro symbols :", 199, 9, 52, 8},
                             {-1, K::Label, u"@C - Current Value", 199, 20, 64, 8},
                             {-1, K::Label, u"@M - Minimal Value", 199, 31, 64, 8},
                             {-1, K::Label, u"@N - Normal Zone", 199, 42, 60, 8},
                             {-1, K::Label, u"@D - Danger Zone", 199, 53, 60, 8}})) {}

  protected:
    void Fill(Dialog& d, IDispatch* object) override {
        d.FillCombo(kIdTextAlignment,
                    {u"0 - Left Bottom", u"1 - Center Bottom", u"2 - Right Bottom", u"3 - Left Top",
                     u"4 - Center Top", u"5 - Right Top"});
        d.SetItemText(kIdText, runtime::ReadTextProperty(object, u"Text"));
        d.SelectComboItem(kIdTextAlignment, ReadIntProperty(object, u"TextAlignment"));
    }
    void Store(Dialog& d, IDispatch* object) override {
        WriteProperty(object, u"Text", Variant(d.GetItemText(kIdText)));
        WriteInt(object, u"TextAlignment", Selected(d, kIdTextAlignment));
    }
};

}  // namespace

std::unique_ptr<runtime::PropertyPage> MakeGeneralPage() {
    return std::make_unique<GeneralPage>();
}

std::unique_ptr<runtime::PropertyPage> MakeBorderPage() {
    return std::make_unique<BorderPage>();
}

std::unique_ptr<runtime::PropertyPage> MakeTextPage() {
    return std::make_unique<TextPage>();
}

std::vector<std::unique_ptr<runtime::PropertyPage>> ControlPages() {
    std::vector<std::unique_ptr<runtime::PropertyPage>> pages;
    pages.push_back(MakeGeneralPage());
    pages.push_back(std::make_unique<runtime::StandardColorPage>(std::vector<std::u16string>{
        u"BackgroundColor", u"ActiveNormalZoneColor", u"UnActiveNormalZoneColor",
        u"ActiveDangerZoneColor", u"UnActiveDangerZoneColor"}));
    pages.push_back(MakeBorderPage());
    pages.push_back(MakeTextPage());
    pages.push_back(
        std::make_unique<runtime::StandardFontPage>(std::vector<std::u16string>{u"Font"}));
    return pages;
}

}  // namespace fillgauge
