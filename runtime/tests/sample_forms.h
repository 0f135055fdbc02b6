// Forms the run-time tests build: the thread demonstration's form laid out
// as its table gives it, and a form with one control of each kind.
#pragma once

#include <string>

#include "platform/text.h"
#include "runtime/controls.h"
#include "runtime/form.h"

namespace runtimetest {

using namespace runtime;

// Unwraps the result of adding a control, so that a form can be laid out without a check at each
// step. A failed add is reported as a failed expectation with the error's description.
template <class T>
T& Must(host::Result<T*> made) {
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : platform::Utf16ToUtf8(made.error().description));
    return *made.value();
}

// The demonstration form: three columns of control arrays (x3 = left 120,
// 2280, 4440), the help text, the options frame.
inline void BuildDemoForm(Form& f) {
    f.SetCaption(u"Skein test");
    f.SetClientSize(9420, 5415);
    const std::u16string starts[] = {u"Iniciar normal/Start normal", u"Iniciar recur./Start recur.",
                                     u"Iniciar temp./Start timer"};
    const std::u16string labels[] = {
        u"Crear hilo normal/Create a normal thread",
        u"Crear hilo recursivo/Create a recursive thread",
        u"Crear hilo temporizado (5 sg.)/Create a timer thread (5 sc.)"};
    const int32_t labelWidths[] = {3375, 3495, 4215};
    // Each start button sits beside its label, in rows 360 twips apart.
    for (int16_t i = 0; i < 3; ++i) {
        Must(f.Add<CommandButton>(u"Command1", i)).SetCaption(starts[i]);
        f.Get<CommandButton>(u"Command1", i)->Move(120, 120 + 360 * i, 2175, 255);
        auto& label = Must(f.Add<Label>(u"Label1", i));
        label.SetCaption(labels[i]);
        label.Move(2520, 120 + 360 * i, labelWidths[i], 255);
    }
    // The columns are 2160 apart but the controls 2175 wide, so neighbours overlap by 15 twips,
    // one pixel, and their borders fall together. The lists under the mode buttons and the rows of
    // buttons, 255 high and 240 apart, overlap in the same way.
    const int32_t x3[] = {120, 2280, 4440};
    const char16_t* digits = u"123456789";
    for (int16_t i = 0; i < 3; ++i) {
        auto& mode = Must(f.Add<CommandButton>(u"cmdTxt", i));
        mode.SetCaption(u"???");
        mode.Move(x3[i], 1320, 2175, 255);
        mode.SetEnabled(false);
        Must(f.Add<ListBox>(u"List1", i)).Move(x3[i], 1560, 2175, 2400);
        struct Row {
            const char16_t* name;
            std::u16string caption;
            int32_t top;
        };
        // Three digits per column serve as access keys, so no two buttons share one: column 1
        // takes characters 3 to 5, giving "&4", "&5" and "&6".
        std::u16string d0(1, digits[3 * i]), d1(1, digits[3 * i + 1]), d2(1, digits[3 * i + 2]);
        const Row rows[] = {{u"Command2", u"&" + d0 + u" Eliminar/Remove", 4080},
                            {u"Command3", u"&" + d1 + u" Evento/Event", 4320},
                            {u"Command4", u"&" + d2 + u" Diálogo Modal dialog", 4560},
                            {u"Command5", u"Alternar modo/Toggle state", 4800},
                            {u"Command6", u"Temp/Timer (2/8 sg.)", 5040}};
        for (const Row& row : rows) {
            auto& b = Must(f.Add<CommandButton>(row.name, i));
            b.SetCaption(row.caption);
            b.Move(x3[i], row.top, 2175, 255);
            // These buttons start disabled, like the mode button above them; only the three start
            // buttons are enabled at first.
            b.SetEnabled(false);
        }
    }
    auto& text = Must(f.Add<TextBox>(u"Text1"));
    text.SetMultiLine(true);
    text.Move(6960, 120, 2295, 3135);
    text.SetText(
        u"El punto de entrada del hilo\r\nserá, en cualquier caso,\r\n el indicado en "
        u"opciones\r\nEl hilo recursivo ejecutará\r\n1.000 llamadas. En ese punto\r\nserá "
        u"temporizado cada 10 sg.\r\n\r\nThe thread's entry point\r\nwill be, in all "
        u"cases,\r\nthe one set in options \r\nThe recursive thread will\r\nperform 1.000 "
        u"calls. Then \r\nit will be converted into\r\na timer thread with a \r\ntimeout value "
        u"of 10 sc.\r\n");
    auto& frame = Must(f.Add<Frame>(u"Frame1"));
    frame.SetCaption(u"Opciones/options");
    frame.Move(6960, 3960, 2295, 1335);
    // Made with the frame as parent, so the positions of both options count from the frame's
    // corner and not from the form's.
    auto& o0 = Must(f.Add<OptionButton>(u"Option1", 0, &frame));
    o0.SetCaption(u"Evento por defecto call the default event.");
    o0.Move(120, 240, 1935, 495);
    auto& o1 = Must(f.Add<OptionButton>(u"Option1", 1, &frame));
    o1.SetCaption(u"Llamar una función call a function");
    o1.Move(120, 720, 1695, 495);
    // The first option is chosen when the form loads, not while it is being built. The handler
    // refers to the form that holds it and looks the button up by name at that moment.
    f.events.Load = [&f] { f.Get<OptionButton>(u"Option1", 0)->SetValue(true); };
}

}  // namespace runtimetest

namespace runtimetest {

// A picture of `width` x `height` pixels: a blue square with a yellow circle.
inline host::ComPtr<Picture> SamplePicture(int width, int height) {
    using namespace platform;
    // The picture made at the end takes this bitmap, which is why it isn't deleted here with the
    // brushes and the device context.
    HBITMAP bitmap = CreateBitmap32(width, height);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP old = SelectObject(dc, bitmap);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 160)), yellow = CreateSolidBrush(RGB(255, 255, 0));
    FillRect(dc, RECT{0, 0, width, height}, blue);
    HBRUSH oldBrush = SelectObject(dc, yellow);
    Ellipse(dc, 2, 2, width - 2, height - 2);
    // The old brush and bitmap go back in first: GDI objects mustn't be deleted while selected,
    // and the picture needs its bitmap free of the context.
    SelectObject(dc, oldBrush);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(blue);
    DeleteObject(yellow);
    return host::MakeObject<Picture>(bitmap);
}

// One control of each kind, laid out as a small settings dialog.
inline void BuildSampleForm(Form& f) {
    f.SetCaption(u"Sample controls");
    f.SetBorderStyle(3);
    f.SetClientSize(6000, 4200);
    // Added directly before the text box on purpose. A label can't take the focus, so its access
    // key N passes it to the next control, and DriveSampleForm relies on that to reach txtName.
    auto& name = Must(f.Add<Label>(u"lblName"));
    name.SetCaption(u"&Name:");
    name.Move(120, 150, 900, 255);
    auto& text = Must(f.Add<TextBox>(u"txtName"));
    text.Move(1080, 120, 2400, 315);
    auto& list = Must(f.Add<ListBox>(u"lstItems"));
    list.Move(120, 600, 1800, 1470);
    for (const char16_t* item : {u"Apples", u"Bananas", u"Cherries", u"Dates", u"Elderberries",
                                 u"Figs", u"Grapes", u"Honeydew"}) {
        (void)list.AddItem(item);
    }
    auto& combo = Must(f.Add<ComboBox>(u"cmbKind"));
    combo.SetStyle(2);
    combo.Move(2040, 600, 1440, 315);
    for (const char16_t* item : {u"0 - Solid", u"1 - Small Segmented", u"2 - Large Segmented"}) {
        (void)combo.AddItem(item);
    }
    auto& check = Must(f.Add<CheckBox>(u"chkZeros"));
    check.SetCaption(u"Show Leading &Zeros");
    check.Move(2040, 1080, 1800, 255);
    auto& frame = Must(f.Add<Frame>(u"fraStyle"));
    frame.SetCaption(u"Style");
    frame.Move(2040, 1440, 1800, 900);
    auto& o0 = Must(f.Add<OptionButton>(u"optStyle", 0, &frame));
    o0.SetCaption(u"&Rounded");
    o0.Move(120, 240, 1500, 255);
    auto& o1 = Must(f.Add<OptionButton>(u"optStyle", 1, &frame));
    // T is underlined because R already belongs to the first option.
    o1.SetCaption(u"Rec&tangular");
    o1.Move(120, 540, 1500, 255);
    auto& box = Must(f.Add<PictureBox>(u"picIcon"));
    box.Move(3960, 120, 600, 600);
    // With AutoSize the box takes its size from the 32 x 32 picture, so the 600 x 600 twips above
    // are only a starting size.
    box.SetAutoSize(true);
    box.SetPicture(SamplePicture(32, 32));
    auto& image = Must(f.Add<Image>(u"imgLogo"));
    image.Move(3960, 900, 900, 600);
    // Here the size stays and the picture gives way: 16 x 16 pixels are stretched over 900 x 600
    // twips, which is 60 x 40 pixels.
    image.SetStretch(true);
    image.SetPicture(SamplePicture(16, 16));
    auto& images = Must(f.Add<ImageList>(u"imlIcons"));
    (void)images.ListImages().Add(0, u"sample", SamplePicture(16, 16));
    Must(f.Add<Timer>(u"tmr"));
    auto& memo = Must(f.Add<TextBox>(u"txtNotes"));
    memo.SetMultiLine(true);
    memo.SetScrollBars(2);
    memo.Move(120, 2400, 3720, 1200);
    auto& ok = Must(f.Add<CommandButton>(u"cmdOK"));
    ok.SetCaption(u"OK");
    // OK answers to Enter and, further down, Cancel to Escape, without having the focus.
    ok.SetDefault(true);
    ok.Move(4080, 2400, 1215, 375);
    auto& cancel = Must(f.Add<CommandButton>(u"cmdCancel"));
    cancel.SetCaption(u"Cancel");
    cancel.SetCancel(true);
    cancel.Move(4080, 2880, 1215, 375);
    auto& graphic = Must(f.Add<CommandButton>(u"cmdPicture"));
    graphic.SetCaption(u"&Apply");
    graphic.SetStyle(1);
    graphic.SetPicture(SamplePicture(16, 16));
    graphic.Move(4080, 3360, 1215, 615);
    // Disabled, so that the sample also has a picture button in its greyed state.
    graphic.SetEnabled(false);
}

// Drives the sample form as a person would: a name typed, an item and a
// kind chosen, the box ticked, the second style picked, notes typed.
inline void DriveSampleForm(Form& f) {
    // The form has to be shown first, as the keys go to whichever control has the focus. Each step
    // below moves the focus for the typing that follows it, so their order matters.
    f.Show();
    f.PressAccessKey(u'n');
    f.Type(u"Lumidex");
    (void)f.Get<ListBox>(u"lstItems")->ClickItem(2);
    f.Click(*f.Get<ComboBox>(u"cmbKind"));
    // Picks the entry that begins with the typed character, here "1 - Small Segmented".
    f.Type(u"1");
    f.PressAccessKey(u'z');
    // Chooses "Rectangular", the second option in the frame.
    f.PressAccessKey(u't');
    f.Click(*f.Get<TextBox>(u"txtNotes"));
    // The \r has to arrive as a line break in the multi-line box and not press the default OK
    // button. The long second line exercises word wrap.
    f.Type(u"First line\rSecond line of the notes, long enough to wrap around.");
}

}  // namespace runtimetest
