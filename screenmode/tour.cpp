// screenmode_tour FOLDER: the screen-mode control's step of the suite's
// tour. It places a registered ScreenMode on a form, switches the display
// to 800 x 600 and back to the mode it found, asks for a mode the display
// does not have (the error box is printed and answered on standard error)
// and saves a picture of the form with the control into FOLDER:
// screenmode-form.png. Exit code 0, or 1 with the failure on standard error.
#include <iostream>
#include <string>

#include "host/classes.h"
#include "platform/display.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "runtime/form.h"
#include "runtime/hosted.h"

namespace {

using host::Variant;

int Fail(const std::string& what, const std::u16string& why) {
    std::cerr << "screenmode tour: " << what << ": " << platform::Utf16ToUtf8(why) << "\n";
    return 1;
}

std::string ModeText() {
    platform::DisplayMode m = platform::CurrentDisplayMode();
    return std::to_string(m.width) + " x " + std::to_string(m.height);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: screenmode_tour FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    platform::MakeDirectories(folder);
    runtime::Form form(u"Form1");
    form.SetCaption(u"ScreenMode");
    form.SetClientSize(2400, 1200);
    auto placed = runtime::PlaceControl(form, u"ScreenModeLib.ScreenMode", u"ScreenMode1");
    if (!placed) return Fail("placing ScreenModeLib.ScreenMode", placed.error().description);
    (*placed)->Move(240, 240, 480, 480);
    host::IDispatch* control = (*placed)->InnerObject();
    form.Show();
    auto apply = [control](const std::u16string& width, const std::u16string& height) {
        host::Status set = host::PutProperty(control, u"Screen_Width", Variant(width));
        if (set) set = host::PutProperty(control, u"Screen_Height", Variant(height));
        if (set) set = host::PutProperty(control, u"Value", Variant(true));
        return set;
    };
    auto found = host::GetProperty(control, u"Screen_Width");
    auto foundHeight = host::GetProperty(control, u"Screen_Height");
    if (!found || !foundHeight) return Fail("reading the screen size", u"no answer");
    std::cout << "ScreenMode: the display shows " << ModeText() << "\n";
    if (auto s = apply(u"800", u"600"); !s) return Fail("switching", s.error().description);
    std::cout << "ScreenMode: switched to " << ModeText() << " and recorded\n";
    if (auto s = apply(found->Str(), foundHeight->Str()); !s)
        return Fail("switching back", s.error().description);
    std::cout << "ScreenMode: back to " << ModeText() << "\n";
    std::cout << "ScreenMode: asking for 1234 x 567, which the display does not have\n";
    if (auto s = apply(u"1234", u"567"); !s) return Fail("switching", s.error().description);
    std::string path = folder + "/screenmode-form.png";
    if (!form.SaveAsPng(path)) return Fail("saving " + path, u"cannot write");
    std::cout << "ScreenMode: the control on its form -> " << path << "\n";
    return 0;
}
