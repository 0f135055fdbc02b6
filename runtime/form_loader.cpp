// Standard controls by programmatic name, and forms to and from form files:
// one table gives each class its name, how to add it and how each of its
// properties reads and writes a form-file value.
#include "runtime/form_loader.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <functional>
#include <unordered_set>
#include <utility>

#include "host/classes.h"
#include "host/persist.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "runtime/controls.h"
#include "runtime/controls/dir_list_box.h"
#include "runtime/controls/drive_list_box.h"
#include "runtime/controls/file_list_box.h"
#include "runtime/controls/line.h"
#include "runtime/controls/placeholder.h"
#include "runtime/controls/scroll_bar.h"
#include "runtime/controls/shape.h"
#include "runtime/hosted.h"

namespace runtime {

using platform::EqualsNoCase;
using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;
using Kind = FormValue::Kind;

namespace {

// The refusal the rule setters below return for a value of the wrong kind or range. Loader::Apply
// turns it into a warning, while InvokeStandardMember hands it back to the caller.
host::AutomationError Invalid() {
    return host::RuntimeError(host::kErrInvalidPropertyValue);
}

// A number, a hexadecimal value, or True / False.
std::optional<int32_t> IntegerOf(const FormValue& v) {
    // Only a bare word counts here: True gives -1 and False gives 0, but the quoted text "True"
    // has the kind Text and yields nothing. Number rules accept the words too, since they read
    // their value through this function.
    if (v.kind == Kind::Word && EqualsNoCase(v.text, u"True")) return -1;
    if (v.kind == Kind::Word && EqualsNoCase(v.text, u"False")) return 0;
    return v.AsInteger();
}

// Calls a setter with a value of its parameter's type.
template <class D, class R, class A, class Obj, class V>
host::Status Call(Obj& object, R (D::*set)(A), V&& value) {
    // A setter that returns nothing cannot fail and is reported as success. Any other return value
    // becomes the status, so a setter's own refusal reaches the caller of the rule.
    if constexpr (std::is_void_v<R>) {
        (object.*set)(std::forward<V>(value));
        return {};
    } else {
        return (object.*set)(std::forward<V>(value));
    }
}

// The general template stays undefined, so giving Number anything but a pointer to a one-argument,
// non-const member function is a compile error.
template <class F>
struct SetterArg;
// Reference and const are stripped so that the result can be used as a plain value type in a range
// check and a conversion: a setter taking const int16_t& gives int16_t.
template <class D, class R, class A>
struct SetterArg<R (D::*)(A)> {
    using Type = std::remove_cvref_t<A>;
};

// How one property reads from and writes to the file.
struct Rule {
    // A pointer that is stored, not copied, so it has to be a string literal or something else
    // that outlives the table.
    const char16_t* name;
    // Both functions cast the Control to the class the rule was made for without checking it. Call
    // them only with a control whose entry, found through EntryOf or just created by that entry,
    // holds this rule.
    std::function<FormValue(Control&)> get;
    std::function<host::Status(Control&, const FormValue&)> set;
    // The value's type in the type information: what a get returns, what
    // a put takes (a colour takes any whole number, unsigned ones too). A
    // VT_BOOL property reads as True / False through automation.
    host::VarType type = host::VT_BSTR;
    // Used just for the description built in StandardInterface. What a put really accepts is
    // decided by `set`.
    host::VarType putType = host::VT_BSTR;
    // NodeOf skips a rule where this is false, but Apply still sets it from a file and automation
    // can still reach it.
    bool saved = true;  // false: a property of the running control only
};

// C is named by the caller and may be a base class of the control; G and S are deduced from the
// member pointers. The setter's parameter type fixes the accepted range, so changing that
// parameter changes which file values load.
template <class C, class G, class S>
Rule Number(const char16_t* name, G get, S set) {
    using T = typename SetterArg<S>::Type;
    // The getter's result goes through long long, so any narrower integer type is written without
    // loss.
    return {name, [get](Control& c) { return FormValue::OfInteger((static_cast<C&>(c).*get)()); },
            [set](Control& c, const FormValue& v) -> host::Status {
                auto n = IntegerOf(v);
                // The range is checked before the conversion. With an int16_t setter, 40000 is
                // refused here; converted unchecked it would arrive as -25536.
                if (!n || !std::in_range<T>(*n)) return Invalid();
                return Call(static_cast<C&>(c), set, T(*n));
            },
            host::VT_I4, host::VT_I4};
}

// Separate from Number because std::in_range does not accept bool. True is written as -1 and False
// as 0, while reading takes any whole number other than 0 as True, so a 1 in a file comes back as
// -1 after saving.
template <class C, class G, class S>
Rule Flag(const char16_t* name, G get, S set) {
    return {
        name,
        [get](Control& c) { return FormValue::OfInteger((static_cast<C&>(c).*get)() ? -1 : 0); },
        [set](Control& c, const FormValue& v) -> host::Status {
            auto n = IntegerOf(v);
            if (!n) return Invalid();
            return Call(static_cast<C&>(c), set, *n != 0);
        },
        host::VT_BOOL, host::VT_BOOL};
}

// Written in hexadecimal, so the high bit of a system colour survives. Reading uses AsInteger
// instead of IntegerOf, so the words True and False are no colours.
template <class C, class G, class S>
Rule Color(const char16_t* name, G get, S set) {
    return {name, [get](Control& c) { return FormValue::OfHex((static_cast<C&>(c).*get)()); },
            [set](Control& c, const FormValue& v) -> host::Status {
                auto n = v.AsInteger();
                if (!n) return Invalid();
                // The value passes through uint32_t to get its bits back: &H8000000F is
                // -2147483633 as int32_t and becomes 0x8000000F again here.
                return Call(static_cast<C&>(c), set, platform::OLE_COLOR(uint32_t(*n)));
            },
            host::VT_I4, host::VT_VARIANT};
}

// Takes quoted text alone: a Caption of 5 without quotes is a number and is refused, not
// converted. The value types stay at the VT_BSTR defaults of Rule.
template <class C, class G, class S>
Rule Text(const char16_t* name, G get, S set) {
    return {name,
            [get](Control& c) {
                return FormValue::OfText(std::u16string((static_cast<C&>(c).*get)()));
            },
            [set](Control& c, const FormValue& v) -> host::Status {
                if (v.kind != Kind::Text) return Invalid();
                return Call(static_cast<C&>(c), set, std::u16string(v.text));
            }};
}

// The properties every control has; the line's place is its ends instead.
std::vector<Rule> CommonRules(bool geometry) {
    // A rule's position is also its dispatch id offset (see StandardMemberId), so inserting or
    // reordering rules here renumbers members of all classes. Positions have no effect on loading,
    // which follows the file's order, nor on saving, which sorts by name.
    std::vector<Rule> rules = {
        Color<Control>(u"BackColor", &Control::BackColor, &Control::SetBackColor),
        Flag<Control>(u"Enabled", &Control::Enabled, &Control::SetEnabled),
        Color<Control>(u"ForeColor", &Control::ForeColor, &Control::SetForeColor),
        Text<Control>(u"Tag", &Control::Tag, &Control::SetTag),
        Flag<Control>(u"TabStop", &Control::TabStop, &Control::SetTabStop),
        Text<Control>(u"ToolTipText", &Control::ToolTipText, &Control::SetToolTipText),
        Flag<Control>(u"Visible", &Control::Visible, &Control::SetVisible),
    };
    // Without geometry, a Left or Width in such a control's block matches no rule and ends in the
    // "not known here" warning of Loader::Apply.
    if (geometry) {
        rules.push_back(Number<Control>(u"Left", &Control::Left, &Control::SetLeft));
        rules.push_back(Number<Control>(u"Top", &Control::Top, &Control::SetTop));
        rules.push_back(Number<Control>(u"Width", &Control::Width, &Control::SetWidth));
        rules.push_back(Number<Control>(u"Height", &Control::Height, &Control::SetHeight));
    }
    return rules;
}

// The properties of a control that can be bound to a field: DataSource (the
// data source control's name) and DataField are kept in form files,
// DataChanged only while the form runs.
std::vector<Rule> DataRules() {
    // Makes a text rule that works on the control's binding instead of the control. Binding() is
    // dereferenced unchecked, so these rules belong only to classes that have one.
    auto text = [](const char16_t* name, auto get, auto set) {
        return Rule{name, [get](Control& c) { return FormValue::OfText((c.Binding()->*get)()); },
                    [set](Control& c, const FormValue& v) -> host::Status {
                        if (v.kind != Kind::Text) return Invalid();
                        return (c.Binding()->*set)(v.text);
                    }};
    };
    return {text(u"DataField", &DataBinding::DataField, &DataBinding::SetDataField),
            text(u"DataSource", &DataBinding::DataSource, &DataBinding::SetDataSource),
            {u"DataChanged",
             [](Control& c) { return FormValue::OfInteger(c.Binding()->DataChanged() ? -1 : 0); },
             [](Control& c, const FormValue& v) -> host::Status {
                 auto n = IntegerOf(v);
                 if (!n) return Invalid();
                 // Any whole number but 0 counts as changed, as in Flag. The rule is written out
                 // by hand because the member belongs to the binding and the last field has to be
                 // false.
                 c.Binding()->SetDataChanged(*n != 0);
                 return {};
             },
             host::VT_BOOL, host::VT_BOOL, false}};
}

// `own` followed by the data rules.
std::vector<Rule> Bound(std::vector<Rule> own) {
    // The data rules go behind the control's own, so adding one here leaves the dispatch ids of
    // the control's own properties alone. The ids of list members, which follow all rules, do
    // move.
    std::vector<Rule> data = DataRules();
    own.insert(own.end(), data.begin(), data.end());
    return own;
}

// One row of the class table. Loading finds it by programmatic name, saving and automation by the
// type of a living control.
struct ClassEntry {
    const char16_t* progId;
    // Takes the form, the name, the array index (-1 for a single control) and the container (null
    // for the form itself). A refusal by the form comes back as the error.
    std::function<host::Result<Control*>(Form&, std::u16string, int16_t, Control*)> add;
    // Tests for the exact type, so at most one entry matches a control and the order of the table
    // does not affect the search.
    std::function<bool(const Control&)> is;
    std::vector<Rule> rules;
    bool list = false;  // a ListControl (`is` matches the exact type): the list members too
};

// Builds the row for class T. The list flag follows from the base class, so a new class derived
// from ListControl gets the list members without further work.
template <class T>
ClassEntry Entry(const char16_t* progId, std::vector<Rule> own, bool geometry = true) {
    std::vector<Rule> rules = CommonRules(geometry);
    // Common rules come first: BackColor has offset 0, Visible 6, Left to Height 7 to 10, and a
    // class's own rules start at 11. Without geometry they start at 7.
    rules.insert(rules.end(), own.begin(), own.end());
    return {progId,
            [](Form& form, std::u16string name, int16_t index,
               Control* container) -> host::Result<Control*> {
                // Add gives a pointer to T, which is widened to Control* so that all entries share
                // one function type.
                auto added = form.Add<T>(std::move(name), index, container);
                if (!added) return added.error();
                return static_cast<Control*>(*added);
            },
            [](const Control& c) { return typeid(c) == typeid(T); }, std::move(rules),
            std::is_base_of_v<ListControl, T>};
}

// The table is built on the first call and not changed afterwards, so pointers to its entries stay
// valid and can be turned into positions. StandardInterface derives interface ids from these
// positions; put a new class at the end to keep the existing ids.
const std::vector<ClassEntry>& Classes() {
    static const std::vector<ClassEntry> classes = [] {
        std::vector<ClassEntry> c;
        // The caption rule names CaptionedButton as its class because the member pointers belong
        // to that base; the cast in the rule goes to the same type.
        c.push_back(Entry<CommandButton>(
            u"VB.CommandButton",
            {Text<CaptionedButton>(u"Caption", &CaptionedButton::Caption,
                                   &CaptionedButton::SetCaption),
             Number<CommandButton>(u"Style", &CommandButton::Style, &CommandButton::SetStyle),
             Flag<CommandButton>(u"Default", &CommandButton::Default, &CommandButton::SetDefault),
             Flag<CommandButton>(u"Cancel", &CommandButton::Cancel, &CommandButton::SetCancel)}));
        c.push_back(Entry<Label>(
            u"VB.Label",
            Bound({Text<Label>(u"Caption", &Label::Caption, &Label::SetCaption),
                   Number<Label>(u"Alignment", &Label::Alignment, &Label::SetAlignment),
                   Number<Label>(u"BorderStyle", &Label::BorderStyle, &Label::SetBorderStyle),
                   Number<Label>(u"BackStyle", &Label::BackStyle, &Label::SetBackStyle),
                   Flag<Label>(u"UseMnemonic", &Label::UseMnemonic, &Label::SetUseMnemonic),
                   Flag<Label>(u"WordWrap", &Label::WordWrap, &Label::SetWordWrap),
                   Flag<Label>(u"AutoSize", &Label::AutoSize, &Label::SetAutoSize)})));
        c.push_back(Entry<TextBox>(
            u"VB.TextBox",
            Bound({Flag<TextBox>(u"MultiLine", &TextBox::MultiLine, &TextBox::SetMultiLine),
                   Number<TextBox>(u"MaxLength", &TextBox::MaxLength, &TextBox::SetMaxLength),
                   Text<TextBox>(u"Text", &TextBox::Text, &TextBox::SetText),
                   Flag<TextBox>(u"Locked", &TextBox::Locked, &TextBox::SetLocked),
                   Number<TextBox>(u"Alignment", &TextBox::Alignment, &TextBox::SetAlignment),
                   Number<TextBox>(u"BorderStyle", &TextBox::BorderStyle, &TextBox::SetBorderStyle),
                   Number<TextBox>(u"ScrollBars", &TextBox::ScrollBars, &TextBox::SetScrollBars),
                   {u"PasswordChar",
                    [](Control& c) {
                        // No password character is the value 0, written as an empty text;
                        // otherwise the text holds that one character.
                        char16_t ch = static_cast<TextBox&>(c).PasswordChar();
                        return FormValue::OfText(ch ? std::u16string(1, ch) : std::u16string());
                    },
                    [](Control& c, const FormValue& v) -> host::Status {
                        // At most one UTF-16 unit is allowed: "*" sets the character, "" switches
                        // it off and "**" is refused. A character that needs a surrogate pair
                        // counts as two and is refused as well.
                        if (v.kind != Kind::Text || v.text.size() > 1) return Invalid();
                        static_cast<TextBox&>(c).SetPasswordChar(v.text.empty() ? 0 : v.text[0]);
                        return {};
                    }}})));
        // Besides Sorted, the list members such as AddItem are offered through automation by the
        // entry's list flag. They are not rules, so the items of a list are neither loaded nor
        // saved here.
        c.push_back(Entry<ListBox>(
            u"VB.ListBox",
            {Flag<ListControl>(u"Sorted", &ListControl::Sorted, &ListControl::SetSorted)}));
        c.push_back(Entry<ComboBox>(
            u"VB.ComboBox",
            Bound({Flag<ListControl>(u"Sorted", &ListControl::Sorted, &ListControl::SetSorted),
                   Number<ComboBox>(u"Style", &ComboBox::Style, &ComboBox::SetStyle),
                   Text<ComboBox>(u"Text", &ComboBox::Text, &ComboBox::SetText)})));
        c.push_back(Entry<CheckBox>(
            u"VB.CheckBox",
            Bound({Text<CaptionedButton>(u"Caption", &CaptionedButton::Caption,
                                         &CaptionedButton::SetCaption),
                   Number<CheckBox>(u"Alignment", &CheckBox::Alignment, &CheckBox::SetAlignment),
                   Number<CheckBox>(u"Value", &CheckBox::Value, &CheckBox::SetValue)})));
        c.push_back(Entry<OptionButton>(
            u"VB.OptionButton",
            {Text<CaptionedButton>(u"Caption", &CaptionedButton::Caption,
                                   &CaptionedButton::SetCaption),
             Flag<OptionButton>(u"Value", &OptionButton::Value, &OptionButton::SetValue)}));
        c.push_back(Entry<Frame>(u"VB.Frame",
                                 {Text<Frame>(u"Caption", &Frame::Caption, &Frame::SetCaption)}));
        c.push_back(Entry<PictureBox>(
            u"VB.PictureBox",
            {Number<PictureBox>(u"BorderStyle", &PictureBox::BorderStyle,
                                &PictureBox::SetBorderStyle),
             Flag<PictureBox>(u"AutoSize", &PictureBox::AutoSize, &PictureBox::SetAutoSize)}));
        c.push_back(Entry<Image>(
            u"VB.Image",
            {Number<Image>(u"BorderStyle", &Image::BorderStyle, &Image::SetBorderStyle),
             Flag<Image>(u"Stretch", &Image::Stretch, &Image::SetStretch)}));
        c.push_back(Entry<Timer>(
            u"VB.Timer", {Number<Timer>(u"Interval", &Timer::Interval, &Timer::SetInterval)}));
        // The file's property Shape goes through ShapeKind, as a C++ member function cannot bear
        // the name of its class.
        c.push_back(Entry<Shape>(
            u"VB.Shape",
            {Number<Shape>(u"Shape", &Shape::ShapeKind, &Shape::SetShapeKind),
             Number<Shape>(u"BackStyle", &Shape::BackStyle, &Shape::SetBackStyle),
             Color<Shape>(u"BorderColor", &Shape::BorderColor, &Shape::SetBorderColor),
             Number<Shape>(u"BorderStyle", &Shape::BorderStyle, &Shape::SetBorderStyle),
             Number<Shape>(u"BorderWidth", &Shape::BorderWidth, &Shape::SetBorderWidth),
             Color<Shape>(u"FillColor", &Shape::FillColor, &Shape::SetFillColor),
             Number<Shape>(u"FillStyle", &Shape::FillStyle, &Shape::SetFillStyle)}));
        // The false at the end leaves out Left, Top, Width and Height; the four coordinates below
        // take their place.
        c.push_back(
            Entry<Line>(u"VB.Line",
                        {Number<Line>(u"X1", &Line::X1, &Line::SetX1),
                         Number<Line>(u"Y1", &Line::Y1, &Line::SetY1),
                         Number<Line>(u"X2", &Line::X2, &Line::SetX2),
                         Number<Line>(u"Y2", &Line::Y2, &Line::SetY2),
                         Color<Line>(u"BorderColor", &Line::BorderColor, &Line::SetBorderColor),
                         Number<Line>(u"BorderStyle", &Line::BorderStyle, &Line::SetBorderStyle),
                         Number<Line>(u"BorderWidth", &Line::BorderWidth, &Line::SetBorderWidth)},
                        false));
        // Both scroll bars get their own copy of these rules, cast to the common base ScrollBar,
        // so a change here applies to the two classes alike.
        std::vector<Rule> scroll = {
            Number<ScrollBar>(u"Min", &ScrollBar::Min, &ScrollBar::SetMin),
            Number<ScrollBar>(u"Max", &ScrollBar::Max, &ScrollBar::SetMax),
            Number<ScrollBar>(u"Value", &ScrollBar::Value, &ScrollBar::SetValue),
            Number<ScrollBar>(u"SmallChange", &ScrollBar::SmallChange, &ScrollBar::SetSmallChange),
            Number<ScrollBar>(u"LargeChange", &ScrollBar::LargeChange, &ScrollBar::SetLargeChange)};
        c.push_back(Entry<HScrollBar>(u"VB.HScrollBar", scroll));
        c.push_back(Entry<VScrollBar>(u"VB.VScrollBar", scroll));
        c.push_back(Entry<DriveListBox>(u"VB.DriveListBox", {}));
        c.push_back(Entry<DirListBox>(
            u"VB.DirListBox",
            {Text<DirListBox>(u"Path", &DirListBox::Path, &DirListBox::SetPath)}));
        c.push_back(Entry<FileListBox>(
            u"VB.FileListBox",
            {Text<FileListBox>(u"Path", &FileListBox::Path, &FileListBox::SetPath),
             Text<FileListBox>(u"Pattern", &FileListBox::Pattern, &FileListBox::SetPattern),
             Flag<FileListBox>(u"Hidden", &FileListBox::Hidden, &FileListBox::SetHidden)}));
        return c;
    }();
    return classes;
}

// Finds a class by programmatic name, without regard to case. Null means the name is not in the
// table, which Loader::Node takes as a component control and AddStandardControl as an error.
const ClassEntry* EntryOf(std::u16string_view progId) {
    for (const auto& e : Classes()) {
        if (EqualsNoCase(e.progId, progId)) return &e;
    }
    return nullptr;
}

// Finds a control's class by its exact type. Placeholders and hosted component controls are not in
// the table and give null, so callers have to test for it or deal with those types first.
const ClassEntry* EntryOf(const Control& control) {
    for (const auto& e : Classes()) {
        if (e.is(control)) return &e;
    }
    return nullptr;
}

// ---- fonts ----

host::ComPtr<Font> FontFrom(const FormProperty& block, const Font& base,
                            const std::function<void(const FormProperty&, std::string)>& warn) {
    // Changes go to a clone, so `base` keeps its state and whatever the block does not mention is
    // carried over: a block with nothing but Size = 12 keeps the base font's name and weight.
    host::ComPtr<Font> font = base.Clone();
    for (const FormProperty& p : block.items) {
        // Empty for a text and for a fraction such as 8.25, which is why Size is read with
        // AsDouble below and the other numeric items test `n`.
        auto n = IntegerOf(p.value);
        bool applied = true;
        if (EqualsNoCase(p.name, u"Name") && p.value.kind == Kind::Text) {
            font->SetName(p.value.text);
        } else if (EqualsNoCase(p.name, u"Size") && p.value.AsDouble()) {
            // The font may refuse a size; the item then counts as not applied and the clone keeps
            // the size it had.
            applied = font->SetSize(*p.value.AsDouble()).ok();
        } else if (EqualsNoCase(p.name, u"Weight") && n) {
            font->SetWeight(int16_t(*n));
        } else if (EqualsNoCase(p.name, u"Charset") && n) {
            font->SetCharset(int16_t(*n));
        } else if (EqualsNoCase(p.name, u"Italic") && n) {
            font->SetItalic(*n != 0);
        } else if (EqualsNoCase(p.name, u"Underline") && n) {
            font->SetUnderline(*n != 0);
        } else if (EqualsNoCase(p.name, u"Strikethrough") && n) {
            font->SetStrikethrough(*n != 0);
        } else {
            // Reached by an unknown name and also by a known name with the wrong kind of value,
            // such as a quoted Weight.
            applied = false;
        }
        // The item is passed along for its line number. The text breaks off without saying whose
        // font it is; the caller adds " of Command1" or the like.
        if (!applied) warn(p, "the font's " + Utf16ToUtf8(p.name) + " is not applied");
    }
    return font;
}

// The counterpart of FontFrom: it writes the seven items that function reads, so an item added to
// one has to be added to the other. The block carries no GUID.
FormProperty FontBlock(const Font& font) {
    FormProperty block;
    block.name = u"Font";
    block.block = true;
    auto item = [&](const char16_t* name, FormValue value) {
        block.items.push_back(FormProperty{name, std::move(value), false, {}, {}, 0});
    };
    item(u"Name", FormValue::OfText(font.Name()));
    item(u"Size", *FormValue::OfDouble(font.Size()));  // a font's size is finite
    item(u"Charset", FormValue::OfInteger(font.Charset()));
    item(u"Weight", FormValue::OfInteger(font.Weight()));
    item(u"Underline", FormValue::OfInteger(font.Underline() ? -1 : 0));
    item(u"Italic", FormValue::OfInteger(font.Italic() ? -1 : 0));
    item(u"Strikethrough", FormValue::OfInteger(font.Strikethrough() ? -1 : 0));
    return block;
}

// ---- component controls ----

// The properties the container keeps for a component control; the others
// are the control's own, read and written through its property bag. A
// property of the control's own with one of these names is written as
// "Object.<name>", as a program reaches a member the container's hides.
constexpr const char16_t* kExtenderProperties[] = {u"Left",  u"Top",      u"Width", u"Height",
                                                   u"Index", u"TabIndex", u"Tag",   u"Visible"};
constexpr std::u16string_view kOwnPrefix = u"Object.";

bool IsExtenderName(std::u16string_view name) {
    return std::any_of(std::begin(kExtenderProperties), std::end(kExtenderProperties),
                       [&](const char16_t* known) { return EqualsNoCase(known, name); });
}

// The name in the control's bag of a property of a component's block, or
// nothing for the container's own.
std::optional<std::u16string> BagName(const FormProperty& p) {
    std::u16string_view name = p.name;
    // The name has to be longer than the prefix, so a bare "Object." is not cut down to an empty
    // name.
    if (name.size() > kOwnPrefix.size() &&
        EqualsNoCase(name.substr(0, kOwnPrefix.size()), kOwnPrefix)) {
        // "Object.Tag" in the file means the control's own Tag and gives "Tag" for the bag, while
        // a plain "Tag" is the container's and gives nothing below.
        return std::u16string(name.substr(kOwnPrefix.size()));
    }
    // The container's properties are all plain values, so a block that happens to have one of
    // these names still belongs to the control.
    if (!p.block && IsExtenderName(name)) return std::nullopt;
    return p.name;
}

// A form-file value as a property-bag value: a text, a whole number (Long),
// another number (Double), True or False (Boolean), a block as a nested bag
// of the class its GUID names.
host::Variant BagValue(const FormProperty& p) {
    if (p.block) {
        // A GUID that is missing or cannot be read does not stop the load; the nested bag is then
        // made with a default GUID.
        auto clsid = host::GuidFromString(Utf16ToUtf8(p.guid));
        auto nested = host::MakeObject<host::PropertyBag>(clsid ? *clsid : host::GUID{});
        for (const FormProperty& item : p.items) {
            // Blocks in blocks are converted by recursion, whose depth the parser limits through
            // kMaxDepth. References are left out, since the data they point to is not loaded.
            if (item.value.kind != Kind::Reference) (void)nested->Write(item.name, BagValue(item));
        }
        // The bag travels as an IUnknown. FileProperty goes the other way and asks the object for
        // IPropertyBag again.
        return host::Variant::Unknown(
            host::ComPtr<host::IUnknown>(static_cast<host::IPropertyBag*>(nested.get())));
    }
    const FormValue& v = p.value;
    switch (v.kind) {
        case Kind::Number:
            // The whole number is tried first: 12 becomes a Long, 8.25 a Double, and 3000000000 is
            // also a Double because it does not fit int32_t.
            if (auto n = v.AsInteger()) return host::Variant(*n);
            if (auto d = v.AsDouble()) return host::Variant(*d);
            break;
        // The bits are kept, so &HFFFFFFFF becomes -1.
        case Kind::Hex: return host::Variant(int32_t(v.hex));
        case Kind::Word:
            // A word other than True or False falls through and is passed on as text.
            if (auto n = IntegerOf(v)) return host::Variant(*n != 0);
            break;
        case Kind::Text:
        case Kind::Reference: break;
    }
    // Texts end here, and so does whatever the cases above could not convert. The callers filter
    // out references before they come this far.
    return host::Variant(v.text);
}

// A property-bag value as a form-file property: texts, numbers, Booleans
// (-1 and 0) and nested bags (blocks); error 380 naming the control and the
// property for a value the file cannot hold.
host::Result<FormProperty> FileProperty(const std::u16string& name, const host::Variant& value,
                                        std::u16string_view control) {
    FormProperty p{name, {}, false, {}, {}, 0};
    // For a value in a nested bag, `control` already holds the path so far, so the message can
    // read "Grid1.Font.Size cannot be written to a form file".
    auto refused = [&] {
        return host::RuntimeError(host::kErrInvalidPropertyValue,
                                  u"Invalid property value: " + std::u16string(control) + u"." +
                                      name + u" cannot be written to a form file");
    };
    // A variant passed by reference is resolved first, so the switch sees the type of the value
    // itself.
    host::Variant v = value.Deref();
    switch (v.vt()) {
        case host::VT_BSTR: p.value = FormValue::OfText(v.Str()); return p;
        case host::VT_BOOL: p.value = FormValue::OfInteger(v.Bool() ? -1 : 0); return p;
        case host::VT_I2:
        case host::VT_I4:
        case host::VT_UI1: p.value = FormValue::OfInteger(*host::ToI4(v)); return p;
        case host::VT_R4:
        case host::VT_R8:
        case host::VT_CY:
        case host::VT_DATE: {
            // Currency and date values are written as plain numbers, so their type is not kept: a
            // currency of 12 is read back by BagValue as a Long and 12.5 as a Double.
            auto number = FormValue::OfDouble(*host::ToR8(v));
            // Infinities and NaN have no spelling in the file.
            if (!number) return refused();
            p.value = *number;
            return p;
        }
        case host::VT_UNKNOWN:
        case host::VT_DISPATCH: break;
        // Empty and null values, arrays and all other types are refused, which makes the whole
        // save fail instead of dropping the property.
        default: return refused();
    }
    // Listing the names needs the host's own PropertyBag class. An object that is not one gives a
    // null pointer from the cast and is refused. The ComPtr made here ends with the statement, so
    // `v` has to stay in scope while `nested` is used.
    auto* nested =
        dynamic_cast<host::PropertyBag*>(v.UnknownValue().As<host::IPropertyBag>().get());
    if (!nested) return refused();
    p.block = true;
    p.guid = Utf8ToUtf16(host::GuidToString(nested->Clsid()));
    for (const std::u16string& itemName : nested->Names()) {
        host::Variant item;
        (void)nested->Read(itemName, &item);
        // The path grows by one name a level for the error message. The first value that cannot be
        // held ends the conversion of the whole block.
        auto converted = FileProperty(itemName, item, std::u16string(control) + u"." + name);
        if (!converted) return converted.error();
        p.items.push_back(std::move(*converted));
    }
    return p;
}

// A bag that notes which names its reader asked for.
class ReadingBag : public host::PropertyBag {
  public:
    host::HRESULT Read(const std::u16string& name, host::Variant* value) override {
        // The name is noted before the lookup, so a property the control asked for counts as read
        // even if the bag does not have it. Bags nested in this one are ordinary ones, so unread
        // items inside a block go unnoticed.
        read_.push_back(name);
        return PropertyBag::Read(name, value);
    }
    bool WasRead(std::u16string_view name) const {
        return std::any_of(read_.begin(), read_.end(),
                           [&](const std::u16string& r) { return EqualsNoCase(r, name); });
    }

  private:
    // In the order asked, with repeats; WasRead only searches it.
    std::vector<std::u16string> read_;
};

// ---- loading ----

class Loader {
  public:
    // The form is held by reference and has to outlive the loader. Call FormProperties first, then
    // Menu or Node for the blocks on the form, FinishTabOrder once all controls exist, and
    // TakeWarnings last.
    Loader(Form& form, std::string fileName) : form_(form), fileName_(std::move(fileName)) {}

    // Gives "Form1.frm:12: ...", the same shape the parser uses, so both kinds of warning can
    // stand in one list.
    void Warn(int line, const std::string& what) {
        warnings_.push_back(fileName_ + ":" + std::to_string(line) + ": " + what);
    }

    // The form's own properties; those not applied stay in `rest`.
    void FormProperties(FormNode& root) {
        std::vector<FormProperty> kept;
        // Width and height come on separate lines but are applied together after the loop.
        // Starting from the current size keeps the one the file does not give.
        int32_t clientWidth = form_.ScaleWidth(), clientHeight = form_.ScaleHeight();
        for (FormProperty& p : root.properties) {
            auto n = IntegerOf(p.value);
            if (p.block && EqualsNoCase(p.name, u"Font")) {
                form_.SetFont(
                    FontFrom(p, *form_.Font().get(), [&](const FormProperty& q, std::string w) {
                        Warn(q.line, w + " to " + Utf16ToUtf8(root.name));
                    }));
            } else if (EqualsNoCase(p.name, u"Caption") && p.value.kind == Kind::Text) {
                form_.SetCaption(p.value.text);
            } else if (EqualsNoCase(p.name, u"ClientWidth") && n) {
                clientWidth = *n;
            } else if (EqualsNoCase(p.name, u"ClientHeight") && n) {
                clientHeight = *n;
            } else if (EqualsNoCase(p.name, u"ClientLeft") && n) {
                // Each of the two position properties moves the form with its other three measures
                // as they are now, so they may come in either order.
                form_.Move(*n, form_.Top(), form_.Width(), form_.Height());
            } else if (EqualsNoCase(p.name, u"ClientTop") && n) {
                form_.Move(form_.Left(), *n, form_.Width(), form_.Height());
            } else if (EqualsNoCase(p.name, u"BackColor") && p.value.AsInteger()) {
                form_.SetBackColor(platform::OLE_COLOR(uint32_t(*p.value.AsInteger())));
            } else if (EqualsNoCase(p.name, u"BorderStyle") && n) {
                form_.SetBorderStyle(int16_t(*n));
            } else if (EqualsNoCase(p.name, u"KeyPreview") && n) {
                form_.SetKeyPreview(*n != 0);
            } else if (!EqualsNoCase(p.name, u"ScaleWidth") &&
                       !EqualsNoCase(p.name, u"ScaleHeight")) {
                // A known name with the wrong kind of value ends here too. ScaleWidth and
                // ScaleHeight are dropped instead, as SaveFormFile writes that size as ClientWidth
                // and ClientHeight.
                kept.push_back(std::move(p));  // written back as it was read
            }
        }
        // Done after the loop, so a BorderStyle is already in force wherever it stands in the
        // file, and the size given is that of the client area.
        form_.SetClientSize(clientWidth, clientHeight);
        root.properties = std::move(kept);
    }

    // Adds one control block and, by recursion, the controls inside it. `container` is null for a
    // control directly on the form.
    void Node(const FormNode& node, Control* container) {
        if (EqualsNoCase(node.progId, u"VB.Menu")) {
            Warn(node.line, "the menu " + Utf16ToUtf8(node.name) + " must stand on the form");
            // The placeholder holds the whole block with its submenus, so saving the form can
            // write it back.
            return AddPlaceholder(node, container);
        }
        const ClassEntry* entry = EntryOf(node.progId);
        // A name outside the table may still be a registered component class, which AddComponent
        // finds out.
        if (!entry) return AddComponent(node, container);
        auto added = entry->add(form_, node.name, node.Index(), container);
        if (!added) {
            Warn(node.line, Utf16ToUtf8(node.name) + ": " + Utf16ToUtf8(added.error().description));
            // The controls inside a block that could not be added are skipped with it and get no
            // warnings of their own.
            return;
        }
        Control* control = *added;
        // Properties are set in file order, so where one setter depends on another's value, the
        // order of the lines decides.
        for (const FormProperty& p : node.properties) Apply(*entry, *control, node, p);
        for (const FormNode& child : node.children) {
            if (control->IsContainer()) {
                Node(child, control);
            } else {
                Warn(child.line, Utf16ToUtf8(node.name) + " cannot contain " +
                                     Utf16ToUtf8(child.name) + ", which is left out");
            }
        }
    }

    void Menu(const FormNode& node, runtime::Menu* parent) {
        // A menu without a Caption gets an empty text, and the Caption is handed over as the menu
        // is created instead of being set afterwards.
        auto caption = node.Find(u"Caption");
        std::u16string text = caption ? caption->value.text : std::u16string();
        // The class has to be written as runtime::Menu, because inside Loader the plain name means
        // this method.
        runtime::Menu& menu =
            parent ? parent->Add(node.name, text) : form_.AddMenu(node.name, text);
        menu.SetIndex(node.Index());
        for (const FormProperty& p : node.properties) {
            auto n = IntegerOf(p.value);
            // These two were used above and would otherwise be reported as unknown.
            if (EqualsNoCase(p.name, u"Caption") || EqualsNoCase(p.name, u"Index")) continue;
            if (EqualsNoCase(p.name, u"Checked") && n) {
                menu.SetChecked(*n != 0);
            } else if (EqualsNoCase(p.name, u"Enabled") && n) {
                menu.SetEnabled(*n != 0);
            } else if (EqualsNoCase(p.name, u"Visible") && n) {
                menu.SetVisible(*n != 0);
            } else {
                // Also reached by Checked, Enabled or Visible with a value that is no whole
                // number, True or False. Unlike the form's own properties, what is left out here
                // is not kept for saving.
                Warn(p.line, "the menu " + Utf16ToUtf8(node.name) + " has no property " +
                                 Utf16ToUtf8(p.name) + " here; it is left out");
            }
        }
        for (const FormNode& child : node.children) {
            if (EqualsNoCase(child.progId, u"VB.Menu")) {
                Menu(child, &menu);
            } else {
                Warn(child.line, "the menu " + Utf16ToUtf8(node.name) + " cannot contain " +
                                     Utf16ToUtf8(child.name) + ", which is left out");
            }
        }
    }

    // Each control the file gives a TabIndex gets that place, in the order
    // of the values (after the one before it when values repeat, before the
    // end when they run past it); the others fill the free places in the
    // order they were added. Places are then set from the first on, so a
    // move never shifts a control already placed (and a control already in
    // its place is not moved).
    void FinishTabOrder() {
        // The sort is stable, so controls with the same TabIndex stay in the order in which they
        // were loaded.
        std::stable_sort(tabIndexes_.begin(), tabIndexes_.end(),
                         [](auto& a, auto& b) { return a.second < b.second; });
        std::vector<Control*> order = form_.TabOrder();
        // A property name cannot appear twice in a block, so each control is listed at most once.
        // The arithmetic below relies on the list being no longer than the tab order.
        assert(tabIndexes_.size() <= order.size() && "each TabIndex belongs to a control added");
        std::vector<Control*> places(order.size(), nullptr);
        std::unordered_set<Control*> placed;
        // Starts at -1 so that the first control may take place 0. A negative TabIndex is raised
        // to the next free place in the same way.
        int64_t previous = -1;
        for (size_t i = 0; i < tabIndexes_.size(); ++i) {
            // The last place that still leaves room for the listed controls to come: with five
            // controls and three indexes it is 2, then 3, then 4.
            int64_t last = int64_t(order.size() - (tabIndexes_.size() - i));
            // With five controls and the indexes 1, 1 and 9, the places are 1, then 2 because 1 is
            // taken, then 4 because 9 runs past the end. The two other controls get 0 and 3.
            previous = std::min(std::max<int64_t>(tabIndexes_[i].second, previous + 1), last);
            places[size_t(previous)] = tabIndexes_[i].first;
            placed.insert(tabIndexes_[i].first);
        }
        // There are as many free places as controls not yet placed, so this iterator finds a
        // control for each free place and does not run past the end.
        auto unplaced = order.begin();
        for (Control*& place : places) {
            if (place) continue;
            while (placed.count(*unplaced)) ++unplaced;
            place = *unplaced++;
        }
        for (size_t i = 0; i < places.size(); ++i) {
            if (places[i]->TabIndex() != int16_t(i)) places[i]->SetTabIndex(int16_t(i));
        }
    }

    // Moves the list out, so call it once, after all loading steps.
    std::vector<std::string> TakeWarnings() { return std::move(warnings_); }

  private:
    // A registered component control: the container's properties applied
    // here, the control's own through its property bag (those it does not
    // read are named in the warnings). A class not registered here, or a
    // control that refuses its properties, loads as a placeholder.
    void AddComponent(const FormNode& node, Control* container) {
        const std::string name = Utf16ToUtf8(node.name), progId = Utf16ToUtf8(node.progId);
        // Asked before the control is created, so an unregistered class gets its own warning,
        // apart from that for a class that is known but fails to load.
        if (!host::ClsidFromProgId(node.progId)) {
            Warn(node.line, "the class " + progId + " of " + name +
                                " is not registered here: a placeholder keeps it");
            return AddPlaceholder(node, container);
        }
        // This kind of bag records what the control asks for, which the loop further down needs to
        // report the properties nobody read.
        auto bag = host::MakeObject<ReadingBag>();
        for (const FormProperty& p : node.properties) {
            auto own = BagName(p);
            // The bag has to be complete before PlaceControl receives it. The container's
            // properties have no bag name and are left for the second pass.
            if (own && p.value.kind != Kind::Reference) (void)bag->Write(*own, BagValue(p));
        }
        auto placed =
            PlaceControl(form_, node.progId, node.name, node.Index(), container, bag.get());
        if (!placed) {
            Warn(node.line,
                 "the control " + name + " of the class " + progId + " cannot be loaded here (" +
                     Utf16ToUtf8(placed.error().description) + "): a placeholder keeps it");
            // The placeholder gets the same name, index and container, and keeps the block as the
            // file had it.
            return AddPlaceholder(node, container);
        }
        HostedControl& control = **placed;
        // Position and size are not in the bag, so they are applied here, after the control exists
        // and can supply its own size as the fallback.
        PlaceAsWritten(control, node);
        for (const FormProperty& p : node.properties) {
            if (EqualsNoCase(p.name, u"TabIndex") && IntegerOf(p.value)) {
                // Only noted here, as places can be given out once all controls are on the form.
                tabIndexes_.emplace_back(&control, *IntegerOf(p.value));
            } else if (EqualsNoCase(p.name, u"Tag") && p.value.kind == Kind::Text) {
                control.SetTag(p.value.text);
            } else if (EqualsNoCase(p.name, u"Visible") && IntegerOf(p.value)) {
                control.SetVisible(*IntegerOf(p.value) != 0);
            } else if (auto own = BagName(p);
                       own && p.value.kind != Kind::Reference && !bag->WasRead(*own)) {
                Warn(p.line, "the property " + Utf16ToUtf8(p.name) + " of " + name +
                                 " is not read by the control and is left out");
            }
        }
        for (const FormNode& child : node.children) {
            // A component control is not treated as a container, so controls in its block are
            // reported and dropped, with whatever they contain.
            Warn(child.line,
                 name + " cannot contain " + Utf16ToUtf8(child.name) + ", which is left out");
        }
    }

    void AddPlaceholder(const FormNode& node, Control* container) {
        // Keeps a block that cannot be turned into a real control. Its TabIndex is not noted for
        // FinishTabOrder, where a placeholder counts among the controls without one.
        auto added = form_.Add<Placeholder>(node.name, node.Index(), container);
        if (!added) {
            Warn(node.line, Utf16ToUtf8(node.name) + ": " + Utf16ToUtf8(added.error().description));
            return;
        }
        Placeholder& placeholder = **added;
        // The node is stored whole, with children and properties, and NodeOf takes it from the
        // placeholder when the form is saved.
        placeholder.SetNode(node);
        PlaceAsWritten(placeholder, node);
    }

    // The position and size the block gives, the control's own where it
    // gives none.
    static void PlaceAsWritten(Control& control, const FormNode& node) {
        // Find passes over blocks, and a value that is no whole number, such as 12.5, is treated
        // like a missing one.
        auto at = [&](const char16_t* name, int32_t fallback) {
            const FormProperty* p = node.Find(name);
            auto n = p ? p->value.AsInteger() : std::nullopt;
            return n ? *n : fallback;
        };
        control.Move(at(u"Left", 0), at(u"Top", 0), at(u"Width", control.Width()),
                     at(u"Height", control.Height()));
    }

    void Apply(const ClassEntry& entry, Control& control, const FormNode& node,
               const FormProperty& p) {
        // Completes the warnings: "the font's Size is not applied" becomes "the font's Size is not
        // applied of Command1".
        std::string where = " of " + Utf16ToUtf8(node.name);
        // The control's present font is the base, so items the block leaves out keep their current
        // values.
        if (p.block && EqualsNoCase(p.name, u"Font")) {
            control.SetFont(
                FontFrom(p, *control.Font().get(),
                         [&](const FormProperty& q, std::string w) { Warn(q.line, w + where); }));
            return;
        }
        // The index was already given to the form when the control was added.
        if (EqualsNoCase(p.name, u"Index")) return;
        // TabIndex is no rule of the table: setting it at once would shift controls that are
        // already placed. A value that is no whole number runs on to the warning at the end.
        if (EqualsNoCase(p.name, u"TabIndex") && IntegerOf(p.value)) {
            tabIndexes_.emplace_back(&control, *IntegerOf(p.value));
            return;
        }
        if (p.value.kind == Kind::Reference) return;  // reported when the file was read
        for (const Rule& rule : entry.rules) {
            // A block matches no rule, since rules take single values. Any block but Font
            // therefore ends in the warning below the loop.
            if (p.block || !EqualsNoCase(rule.name, p.name)) continue;
            auto set = rule.set(control, p.value);
            // A refused value is no reason to stop: the control keeps what it had, the refusal is
            // reported and loading goes on.
            if (!set) {
                Warn(p.line, "the property " + Utf16ToUtf8(p.name) + where +
                                 " keeps its value: " + Utf16ToUtf8(set.error().description));
            }
            return;
        }
        Warn(p.line,
             "the property " + Utf16ToUtf8(p.name) + where + " is not known here and is left out");
    }

    Form& form_;
    std::string fileName_;
    std::vector<std::string> warnings_;
    // Controls with the place the file asks for, gathered by Apply and AddComponent. The pointers
    // refer to controls on the form, so none may be removed before FinishTabOrder has run.
    std::vector<std::pair<Control*, int32_t>> tabIndexes_;
};

// ---- saving ----

// A component control's block: the container's properties, then what the
// control writes to its property bag, in the order written. Errors: the
// control's class has no programmatic name here, the control fails to
// save, or a value the file cannot hold (380), each naming the control.
host::Result<FormNode> ComponentNode(HostedControl& control) {
    const std::u16string& name = control.Name();
    // Puts the control's name in front of the reason. An error without a number gets the general
    // automation error, so the result cannot look like success.
    auto failed = [&](const host::AutomationError& error) {
        return host::RuntimeError(
            error.number ? error.number : host::kErrAutomation,
            u"The control " + name + u" cannot be saved: " + error.description);
    };
    // The interface is needed to ask for the class id; the saving itself goes through control.Save
    // below. A control without it cannot be written, which fails the save.
    auto persist =
        host::ComPtr<host::IDispatch>(control.InnerObject()).As<host::IPersistPropertyBag>();
    if (!persist) return failed(host::RuntimeError(host::kErrNoSuchMember));
    host::GUID clsid{};
    if (host::Failed(persist->GetClassID(&clsid))) {
        return failed(host::RuntimeError(host::kErrNoSuchMember));
    }
    auto progId = host::ProgIdFromClsid(clsid);
    if (!progId) return failed(progId.error());
    // Blocks name the class without its version ("Lib.Class", not
    // "Lib.Class.1"), which also creates it.
    if (size_t dot = progId->rfind(u'.');
        dot != std::u16string::npos &&
        std::all_of(progId->begin() + long(dot) + 1, progId->end(),
                    [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        // In "Lib.Class.1" the part after the last dot is all digits and is cut off. In
        // "Lib.Class" that part is "Class", so the name stays whole.
        progId->resize(dot);
    }
    FormNode node{*progId, name, {}, {}, 0};
    // These lines are in alphabetical order by hand, because this node is not sorted afterwards as
    // NodeOf does with its own. Put a new property in its place.
    node.Set(u"Height", FormValue::OfInteger(control.Height()));
    // Single controls have the index -1 and get no line; element 0 of an array does get one.
    if (control.Index() >= 0) node.Set(u"Index", FormValue::OfInteger(control.Index()));
    node.Set(u"Left", FormValue::OfInteger(control.Left()));
    if (control.Focusable()) node.Set(u"TabIndex", FormValue::OfInteger(control.TabIndex()));
    if (!control.Tag().empty()) node.Set(u"Tag", FormValue::OfText(control.Tag()));
    node.Set(u"Top", FormValue::OfInteger(control.Top()));
    // Written just when the control is hidden, so a block without this line stands for a visible
    // control.
    if (!control.Visible()) node.Set(u"Visible", FormValue::OfInteger(0));
    node.Set(u"Width", FormValue::OfInteger(control.Width()));
    auto bag = host::MakeObject<host::PropertyBag>();
    if (auto saved = control.Save(bag.get()); !saved) return failed(saved.error());
    for (const std::u16string& property : bag->Names()) {
        host::Variant value;
        (void)bag->Read(property, &value);
        // The error already names the control and the property, so it is returned without passing
        // through `failed`.
        auto converted = FileProperty(property, value, name);
        if (!converted) return converted.error();
        // The prefix is added after the conversion, so an error names the property as the control
        // knows it. A bag property "Tag" becomes "Object.Tag" and cannot clash with the
        // container's Tag above.
        if (IsExtenderName(property)) converted->name = std::u16string(kOwnPrefix) + property;
        node.properties.push_back(std::move(*converted));
    }
    return node;
}

// Builds the block of one control and of the controls inside it. `scratch` is a form to try out
// defaults on, and `all` lists the form's controls, from which the contained ones are picked out.
host::Result<FormNode> NodeOf(Control& control, Form& scratch, const std::vector<Control*>& all) {
    // Placeholders and component controls have no entry in the table, so both have to be handled
    // before the lookup and its assertion.
    if (auto* placeholder = dynamic_cast<Placeholder*>(&control)) return placeholder->Node();
    if (auto* hosted = dynamic_cast<HostedControl*>(&control)) return ComponentNode(*hosted);
    const ClassEntry* entry = EntryOf(control);
    assert(entry && "every control on a saved form has a class of the table");
    FormNode node{entry->progId, control.Name(), {}, {}, 0};
    // The values of a new control of the class are not written.
    const std::u16string scratchName = u"Scratch";
    // A new control shows the default values of its class. It is removed again before the
    // recursion below, because each control inside uses the same name and index on the same
    // scratch form.
    auto fresh = entry->add(scratch, scratchName, 0, nullptr);
    assert(fresh && "a scratch control is always added");
    for (const Rule& rule : entry->rules) {
        if (!rule.saved) continue;
        FormValue value = rule.get(control);
        // Equal values are left out, so loading depends on a new control having the same defaults.
        // A changed default in a class changes what older files mean.
        if (value == rule.get(**fresh)) continue;
        node.properties.push_back(FormProperty{rule.name, std::move(value), false, {}, {}, 0});
    }
    (void)scratch.Remove(scratchName, 0);
    if (control.Index() >= 0) node.Set(u"Index", FormValue::OfInteger(control.Index()));
    if (control.Focusable()) node.Set(u"TabIndex", FormValue::OfInteger(control.TabIndex()));
    // Sorted by code unit, with capitals before small letters. The font block is put in front
    // afterwards, so it has to stay below this step.
    std::sort(node.properties.begin(), node.properties.end(),
              [](const FormProperty& a, const FormProperty& b) { return a.name < b.name; });
    // The comparison is with the form's font, not the standard one: a control that shares the
    // form's font gets no block.
    if (!control.Font()->SameAs(*control.Parent().Font().get())) {
        node.properties.insert(node.properties.begin(), FontBlock(*control.Font().get()));
    }
    for (Control* child : all) {
        // Takes direct children alone; the recursion deals with those further in. They keep the
        // order they have in the form's list.
        if (child->Container() != &control) continue;
        auto inner = NodeOf(*child, scratch, all);
        if (!inner) return inner.error();
        node.children.push_back(std::move(*inner));
    }
    return node;
}

// The counterpart of Loader::Menu. Flags are written only when a menu is checked, disabled or
// hidden, so a missing line stands for the opposite.
FormNode MenuNode(const Menu& menu) {
    FormNode node{u"VB.Menu", menu.Name(), {}, {}, 0};
    node.Set(u"Caption", FormValue::OfText(menu.Caption()));
    if (menu.Index() >= 0) node.Set(u"Index", FormValue::OfInteger(menu.Index()));
    if (menu.Checked()) node.Set(u"Checked", FormValue::OfInteger(-1));
    if (!menu.Enabled()) node.Set(u"Enabled", FormValue::OfInteger(0));
    if (!menu.Visible()) node.Set(u"Visible", FormValue::OfInteger(0));
    for (const auto& item : menu.Items()) node.children.push_back(MenuNode(*item.get()));
    return node;
}

// ---- automation ----

const host::GUID kStandardIidBase = host::Guid("{6E6D1D00-3B1F-4F0E-9A57-2C1D3E4F5A90}");

// The list members of list and combo boxes.
enum ListMember { kListCount, kListIndex, kList, kAddItem, kRemoveItem, kClear, kListMembers };
// In the order of ListMember: StandardMemberId turns a position in this array into an id, and
// InvokeList takes the same number back as the member.
constexpr const char16_t* kListNames[kListMembers] = {u"ListCount", u"ListIndex",  u"List",
                                                      u"AddItem",   u"RemoveItem", u"Clear"};

// File values hold Booleans as -1 and 0, so `flag` is needed to tell a Boolean from a Long. A
// colour such as &H8000000F comes out as the Long -2147483633, with the same bits.
host::Variant ToVariant(const FormValue& value, bool flag) {
    if (value.kind == Kind::Text) return host::Variant(value.text);
    int32_t n = value.AsInteger().value_or(0);
    if (flag) return host::Variant(n != 0);
    return host::Variant(n);
}

// Brings an automation value into the form a rule's setter takes, so programs and files pass the
// same checks. A string stays a text here and is not converted to a number.
host::Result<FormValue> FromVariant(const host::Variant& value) {
    host::Variant v = value.Deref();
    if (v.vt() == host::VT_BSTR) return FormValue::OfText(v.Str());
    if (v.vt() == host::VT_BOOL) return FormValue::OfInteger(v.Bool() ? -1 : 0);
    auto d = host::ToR8(v);
    if (!d) return d.error();
    // Refuses fractions and whatever lies outside -2147483648 to 4294967295. NaN fails the first
    // test, as it is unequal to itself, and the infinities fail the range tests.
    if (*d != std::floor(*d) || *d < INT32_MIN || *d > double(UINT32_MAX)) {
        return host::RuntimeError(host::kErrInvalidPropertyValue);
    }
    // Numbers above the signed range are carried as hexadecimal to keep their bits: 2147483663
    // becomes &H8000000F, which a colour rule accepts.
    if (*d > INT32_MAX) return FormValue::OfHex(uint32_t(*d));
    return FormValue::OfInteger(int64_t(*d));
}

host::Result<host::Variant> InvokeList(ListControl& list, int member, uint16_t flags,
                                       std::span<const host::Variant> args) {
    // The answer for a wrong way of access as well as for a wrong number of arguments, unlike
    // InvokeStandardMember, which has a separate error for the count.
    auto noMember = host::RuntimeError(host::kErrNoSuchMember);
    auto arg = [&](size_t i) { return host::ToI4(args[i].Deref()); };
    bool get = flags & host::DISPATCH_PROPERTYGET, put = flags & host::DISPATCH_PROPERTYPUT;
    // A late-bound caller may ask for a method and a property read in one call, so either flag is
    // enough for List, AddItem, RemoveItem and Clear.
    bool call = (flags & host::DISPATCH_METHOD) || get;
    switch (member) {
        case kListCount:
            if (!get || !args.empty()) return noMember;
            return host::Variant(list.ListCount());
        case kListIndex:
            // A read is tried first and must have no arguments; what remains has to be a put with
            // exactly one.
            if (get && args.empty()) return host::Variant(list.ListIndex());
            if (!put || args.size() != 1) return noMember;
            if (auto i = arg(0); !i) {
                return i.error();
            } else if (auto set = list.SetListIndex(*i); !set) {
                return set.error();
            }
            return host::Variant();
        case kList: {
            // List can be read but not assigned: a call that carries just the put flag is refused
            // here.
            if (!call || args.size() != 1) return noMember;
            auto i = arg(0);
            if (!i) return i.error();
            auto item = list.List(*i);
            if (!item) return item.error();
            return host::Variant(*item);
        }
        case kAddItem: {
            if (!call || args.empty() || args.size() > 2) return noMember;
            // The item is converted to a string, so a program may add a number.
            auto text = host::ToStr(args[0].Deref());
            if (!text) return text.error();
            // Passed to AddItem when the caller names no position. An argument that is present but
            // marked as missing counts as not given.
            int32_t at = -1;
            if (args.size() == 2 && !args[1].IsMissing()) {
                auto i = arg(1);
                if (!i) return i.error();
                at = *i;
            }
            if (auto added = list.AddItem(*text, at); !added) return added.error();
            return host::Variant();
        }
        case kRemoveItem: {
            if (!call || args.size() != 1) return noMember;
            auto i = arg(0);
            if (!i) return i.error();
            if (auto removed = list.RemoveItem(*i); !removed) return removed.error();
            return host::Variant();
        }
        case kClear:
            if (!call || !args.empty()) return noMember;
            list.Clear();
            return host::Variant();
    }
    // Reached by numbers beyond kClear, since InvokeStandardMember passes on any id that lies past
    // the rules.
    return noMember;
}

}  // namespace

// Turns a member name into the id InvokeStandardMember expects. Nothing is returned for a control
// outside the table or a name its class does not have.
std::optional<host::DISPID> StandardMemberId(const Control& control, std::u16string_view name) {
    const ClassEntry* entry = EntryOf(control);
    if (!entry) return std::nullopt;
    for (size_t i = 0; i < entry->rules.size(); ++i) {
        if (EqualsNoCase(entry->rules[i].name, name)) return kStandardDispIdBase + host::DISPID(i);
    }
    if (!entry->list) return std::nullopt;
    for (int i = 0; i < kListMembers; ++i) {
        if (EqualsNoCase(kListNames[i], name)) {
            // List members follow directly after the rules. A ListBox has 12 rules, offsets 0 to
            // 11, so ListCount has offset 12 and Clear 17.
            return kStandardDispIdBase + host::DISPID(entry->rules.size()) + i;
        }
    }
    return std::nullopt;
}

const host::InterfaceInfo* StandardInterface(const Control& control) {
    const ClassEntry* entry = EntryOf(control);
    if (!entry) return nullptr;
    // Built once, with one description for each class in the order of Classes(), which the lookup
    // at the end relies on.
    static const std::vector<host::InterfaceInfo> infos = [] {
        using host::MemberInfo;
        using host::MemberKind;
        using host::ParamInfo;
        auto param = [](std::u16string name, host::VarType type, bool optional = false) {
            ParamInfo p;
            p.name = std::move(name);
            p.type = type;
            p.optional = optional;
            return p;
        };
        std::vector<host::InterfaceInfo> out;
        const std::vector<ClassEntry>& classes = Classes();
        for (size_t c = 0; c < classes.size(); ++c) {
            const ClassEntry& e = classes[c];
            // "VB.TextBox" describes itself as "TextBox", one identifier a class.
            std::u16string_view progId = e.progId;
            // The name is what follows the first dot. Were there no dot, find would give npos, and
            // adding 1 wraps to 0, so the whole name would be taken.
            host::InterfaceInfo info{std::u16string(progId.substr(progId.find(u'.') + 1)),
                                     kStandardIidBase,
                                     host::kDispatchOnly,
                                     u"The members of a " + std::u16string(progId),
                                     {}};
            // The position in the class table is added to the first part of the base id, which
            // gives each class an interface id of its own. Moving a class in the table therefore
            // changes ids.
            info.iid.data1 += uint32_t(c);
            auto member = [&](std::u16string name, size_t index, MemberKind kind,
                              std::vector<ParamInfo> params, host::VarType returns) {
                info.members.push_back(MemberInfo{std::move(name),
                                                  kStandardDispIdBase + host::DISPID(index),
                                                  kind,
                                                  std::move(params),
                                                  returns,
                                                  {},
                                                  {}});
            };
            for (size_t i = 0; i < e.rules.size(); ++i) {
                const Rule& rule = e.rules[i];
                // Reading and writing share one id, and the index is the rule's position, as in
                // StandardMemberId. The types may differ: a colour is read as a Long and written
                // as a Variant.
                member(rule.name, i, MemberKind::PropertyGet, {}, rule.type);
                member(rule.name, i, MemberKind::PropertyPut,
                       {param(u"New_" + std::u16string(rule.name), rule.putType)}, host::VT_VOID);
            }
            if (e.list) {
                const size_t n = e.rules.size();
                // An optional index is described as a Variant, which can also carry the mark for a
                // missing argument that InvokeList looks for.
                auto index = [&param](bool optional = false) {
                    return param(u"Index", optional ? host::VT_VARIANT : host::VT_I4, optional);
                };
                member(kListNames[kListCount], n + kListCount, MemberKind::PropertyGet, {},
                       host::VT_I4);
                member(kListNames[kListIndex], n + kListIndex, MemberKind::PropertyGet, {},
                       host::VT_I4);
                member(kListNames[kListIndex], n + kListIndex, MemberKind::PropertyPut,
                       {param(u"New_ListIndex", host::VT_I4)}, host::VT_VOID);
                member(kListNames[kList], n + kList, MemberKind::PropertyGet, {index()},
                       host::VT_BSTR);
                member(kListNames[kAddItem], n + kAddItem, MemberKind::Method,
                       {param(u"Item", host::VT_BSTR), index(true)}, host::VT_VOID);
                member(kListNames[kRemoveItem], n + kRemoveItem, MemberKind::Method, {index()},
                       host::VT_VOID);
                member(kListNames[kClear], n + kClear, MemberKind::Method, {}, host::VT_VOID);
            }
            out.push_back(std::move(info));
        }
        return out;
    }();
    // The entry lies in the vector Classes() returns, so the pointer difference is its position,
    // and that is the position of its description too.
    return &infos[size_t(entry - Classes().data())];
}

host::Result<host::Variant> InvokeStandardMember(Control& control, host::DISPID id, uint16_t flags,
                                                 std::span<const host::Variant> args) {
    const ClassEntry* entry = EntryOf(control);
    // The lower bound is checked before the subtraction, because a smaller id would wrap to a huge
    // index as size_t.
    if (!entry || id < kStandardDispIdBase) return host::RuntimeError(host::kErrNoSuchMember);
    size_t index = size_t(id - kStandardDispIdBase);
    if (index >= entry->rules.size()) {
        if (!entry->list) return host::RuntimeError(host::kErrNoSuchMember);
        // The cast relies on the list flag tested above, which is true just for classes derived
        // from ListControl. What is left of the index is the ListMember number.
        return InvokeList(static_cast<ListControl&>(control), int(index - entry->rules.size()),
                          flags, args);
    }
    const Rule& rule = entry->rules[index];
    // A put needs exactly one argument and is tried first. The value passes the same setter as a
    // file value, but here a refusal goes back to the caller as an error.
    if ((flags & host::DISPATCH_PROPERTYPUT) && args.size() == 1) {
        auto value = FromVariant(args[0]);
        if (!value) return value.error();
        if (auto set = rule.set(control, *value); !set) return set.error();
        return host::Variant();
    }
    if ((flags & host::DISPATCH_PROPERTYGET) && args.empty()) {
        return ToVariant(rule.get(control), rule.type == host::VT_BOOL);
    }
    // Also the answer when a property is called with the method flag alone.
    return host::RuntimeError(host::kErrWrongArgumentCount);
}

host::Result<Control*> AddStandardControl(Form& form, std::u16string_view progId,
                                          std::u16string name, int16_t index, Control* container) {
    // Just the classes of the table can be added this way; a menu or a component class gives the
    // error below and leaves the form untouched.
    const ClassEntry* entry = EntryOf(progId);
    if (!entry) {
        return host::RuntimeError(
            kErrInvalidClassString,
            u"Invalid class string: there is no control class " + std::u16string(progId));
    }
    return entry->add(form, std::move(name), index, container);
}

std::u16string ProgIdOf(const Control& control) {
    if (auto* placeholder = dynamic_cast<const Placeholder*>(&control)) {
        return placeholder->Node().progId;
    }
    const ClassEntry* entry = EntryOf(control);
    // Empty for a control that is neither a placeholder nor of a class in the table, such as a
    // hosted component control.
    return entry ? entry->progId : u"";
}

// Loads a file into a form without controls and returns what the form does not hold itself, to be
// passed to SaveFormFile as `rest`. Once the file has been read, problems become warnings and the
// load runs to its end.
host::Result<LoadedForm> LoadFormFile(Form& form, const std::string& path) {
    if (!form.Controls().empty()) {
        return host::RuntimeError(host::kErrInvalidCall,
                                  u"Invalid procedure call or argument: the form has controls");
    }
    // Reading checks the whole structure first, so a file with a fault leaves the form as it was.
    auto file = FormFile::Read(path);
    if (!file) return file.error();
    Loader loader(form, platform::FileNamePart(path));
    LoadedForm loaded;
    loaded.rest = std::move(*file);
    FormNode& root = loaded.rest.root;
    // Compared exactly, so a difference in case alone is reported too. The form keeps its name
    // either way.
    if (root.name != form.Name()) {
        loader.Warn(root.line, "the form is named " + Utf16ToUtf8(root.name) +
                                   " in the file and keeps its name " + Utf16ToUtf8(form.Name()));
    }
    // Comes before the controls, so the form's own font and size are in place when they are added.
    loader.FormProperties(root);
    for (const FormNode& child : root.children) {
        if (EqualsNoCase(child.progId, u"VB.Menu")) {
            loader.Menu(child, nullptr);
        } else {
            loader.Node(child, nullptr);
        }
    }
    // The blocks now live on as controls and menus of the form, and SaveFormFile builds them anew
    // from there.
    root.children.clear();
    // Has to wait until all controls are added, contained ones included, because it divides the
    // places among all of them.
    loader.FinishTabOrder();
    // Warnings from reading come first, then those from loading, so the list as a whole is not
    // sorted by line.
    loaded.warnings = std::move(loaded.rest.warnings);
    for (auto& w : loader.TakeWarnings()) loaded.warnings.push_back(std::move(w));
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly.
    loaded.rest.warnings.clear();
    return loaded;
}

// Writes the form as it is now. `rest`, which may be null, supplies what the form does not hold:
// the code, the attributes, the Object lines and the properties that were not applied.
host::Status SaveFormFile(Form& form, const std::string& path, const FormFile* rest) {
    FormFile file = rest ? *rest : FormFile{};
    FormNode& root = file.root;
    // Taken out before the root is replaced in the next line, which would discard them.
    std::vector<FormProperty> others = std::move(root.properties);
    root = FormNode{u"VB.Form", form.Name(), {}, {}, 0};
    root.Set(u"Caption", FormValue::OfText(form.Caption()));
    root.Set(u"ClientHeight", FormValue::OfInteger(form.ScaleHeight()));
    root.Set(u"ClientLeft", FormValue::OfInteger(form.Left()));
    root.Set(u"ClientTop", FormValue::OfInteger(form.Top()));
    root.Set(u"ClientWidth", FormValue::OfInteger(form.ScaleWidth()));
    if (form.BackColor() != vbButtonFace)
        root.Set(u"BackColor", FormValue::OfHex(form.BackColor()));
    if (form.BorderStyle() != 2) root.Set(u"BorderStyle", FormValue::OfInteger(form.BorderStyle()));
    if (form.KeyPreview()) root.Set(u"KeyPreview", FormValue::OfInteger(-1));
    // The form's font is compared with the default font, while NodeOf compares a control's font
    // with the form's.
    if (!form.Font()->SameAs(*DefaultFont().get()))
        root.properties.push_back(FontBlock(*form.Font().get()));
    for (auto& p : others) {
        // The form's present values win: a property kept from the file is added only if nothing
        // above wrote one of that name, as a value or as a block.
        if (!root.Find(p.name) && !root.FindBlock(p.name)) root.properties.push_back(std::move(p));
    }
    // Done after both sources are joined, so kept properties and the font block take their
    // alphabetical places among the rest.
    std::sort(root.properties.begin(), root.properties.end(),
              [](const FormProperty& a, const FormProperty& b) { return a.name < b.name; });
    // One empty form serves all NodeOf calls; each of them removes its sample control again.
    Form scratch(u"Scratch");
    std::vector<Control*> all = form.Controls();
    for (Control* control : all) {
        // A contained control is written inside its container's block by NodeOf and would
        // otherwise appear twice.
        if (control->Container()) continue;
        auto node = NodeOf(*control, scratch, all);
        // Nothing has been written yet, so a control that cannot be saved leaves an existing file
        // unchanged.
        if (!node) return node.error();
        root.children.push_back(std::move(*node));
    }
    for (const auto& menu : form.Menus()) root.children.push_back(MenuNode(*menu.get()));
    // Attributes that came with the file are kept as they are; a file without any gets the one
    // that names the form.
    if (file.attributes.empty()) {
        file.attributes.push_back({u"VB_Name", FormValue::OfText(form.Name())});
    }
    return file.Write(path);
}

}  // namespace runtime
