// form_parity OUT.png FOLDER: builds in C++ the form that the Python tests
// build through "Desk.Form" (one control of each standard kind, the folder
// lists on FOLDER), drives it with the same clicks and keys, and saves its
// picture, which the Python test compares with its own pixel by pixel.
#include <cstdio>

#include "platform/text.h"
#include "runtime/controls.h"
#include "runtime/controls/dir_list_box.h"
#include "runtime/controls/drive_list_box.h"
#include "runtime/controls/file_list_box.h"
#include "runtime/controls/line.h"
#include "runtime/controls/scroll_bar.h"
#include "runtime/controls/shape.h"
#include "runtime/form.h"

using namespace runtime;

// Builds one form, drives it from code and writes its picture, in a single straight run through
// main. Add creates a control, places it in twips and returns a reference, so a control can be set
// up in the same statement and is kept by name only if it is used again. The order of the Add
// calls matters, because new controls join the end of the tab order. The process returns 2 for a
// wrong argument count, 1 when saving fails and 0 otherwise.
template <class T>
T& Add(Form& f, const char16_t* name, int32_t left, int32_t top, int32_t width, int32_t height) {
    // The first dereference takes the pointer out of the result, the second the control out of the
    // pointer. That relies on success, so each name must be new on the form.
    T& c = **f.template Add<T>(name);
    c.Move(left, top, width, height);
    return c;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: form_parity OUT.png FOLDER\n");
        return 2;
    }
    std::u16string folder = platform::Utf8ToUtf16(argv[2]);
    Form f;
    f.SetCaption(u"Parity");
    f.SetClientSize(7200, 4800);
    Add<CommandButton>(f, u"cmdOK", 120, 120, 1215, 375).SetCaption(u"&OK");
    Add<Label>(f, u"lblName", 1440, 165, 975, 255).SetCaption(u"Name:");
    TextBox& text = Add<TextBox>(f, u"txtName", 2520, 120, 1815, 315);
    ListBox& list = Add<ListBox>(f, u"lstItems", 120, 600, 1815, 1035);
    for (const char16_t* item : {u"Red", u"Green", u"Blue"}) (void)list.AddItem(item);
    ComboBox& combo = Add<ComboBox>(f, u"cmbKind", 2040, 600, 1815, 315);
    for (const char16_t* item : {u"Small", u"Large"}) (void)combo.AddItem(item);
    CheckBox& check = Add<CheckBox>(f, u"chkBold", 4440, 120, 1335, 255);
    check.SetCaption(u"Bold");
    OptionButton& option = Add<OptionButton>(f, u"optA", 4440, 480, 1335, 255);
    option.SetCaption(u"Option A");
    Add<Frame>(f, u"fraBox", 4080, 900, 2895, 1215).SetCaption(u"Frame");
    Add<PictureBox>(f, u"picBox", 2040, 1080, 975, 735);
    Add<Image>(f, u"imgLogo", 3120, 1080, 495, 495);
    Add<Timer>(f, u"tmrTick", 6600, 120, 420, 420);
    Shape& shape = Add<Shape>(f, u"shpBox", 120, 1800, 1215, 735);
    (void)shape.SetShapeKind(Shape::vbShapeOval);
    (void)shape.SetFillStyle(Shape::vbFSSolid);
    shape.SetFillColor(0x00FF0000);
    (**f.Add<Line>(u"linDiag")).SetEnds(1440, 1800, 2640, 2520);
    HScrollBar& zoom = Add<HScrollBar>(f, u"hsbZoom", 120, 2640, 2895, 255);
    // The maximum comes before the value, so that 40 is set within a range that already ends at
    // 100.
    zoom.SetMax(100);
    (void)zoom.SetValue(40);
    Add<VScrollBar>(f, u"vsbPan", 6720, 2280, 255, 1815);
    Add<DriveListBox>(f, u"drvDisk", 3240, 2280, 1815, 315);
    (void)Add<DirListBox>(f, u"dirTree", 3240, 2700, 1815, 1335).SetPath(folder);
    (void)Add<FileListBox>(f, u"filList", 5160, 2280, 1455, 1335).SetPath(folder);
    f.Show();
    // The click gives the text box the focus, which is where Type sends its characters.
    f.Click(text);
    f.Type(u"Lumidex");
    f.Click(check);
    f.Click(option);
    (void)list.SetListIndex(1);
    // Tab moves the focus on from where the clicks left it, so the picture also depends on the tab
    // order.
    f.PressKey(vbKeyTab);
    auto saved = f.SaveAsPng(argv[1]);
    if (!saved) std::fprintf(stderr, "form_parity: %s\n", saved.error().message.c_str());
    return saved ? 0 : 1;
}
