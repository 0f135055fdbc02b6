// glowplate_tour FOLDER: the display control's step of the suite's tour. It
// creates the registered control by its programmatic name, places it on a
// form, shows a number in both digit styles and saves a picture of the form
// after each step into FOLDER (glowplate_1.png, ...).
#include <cstdio>
#include <filesystem>
#include <string>

#include "host/classes.h"
#include "runtime/form.h"
#include "runtime/hosted.h"

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "glowplate_tour: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: glowplate_tour FOLDER");
    std::filesystem::create_directories(argv[1]);
    host::Result<host::ComPtr<host::IDispatch>> plate = host::CreateObject(u"glowPlate.glowPlate");
    if (!plate) return Fail("glowPlate.glowPlate is not registered (regsvr32 glowPlate.ocx)");
    runtime::Form form;
    form.SetCaption(u"glowPlate");
    form.SetClientSize(3000, 1200);
    auto hosted = form.Add<runtime::HostedControl>(u"glowPlate1");
    if (!hosted || !(*hosted)->Attach(plate->get()) || !(*hosted)->InitNew())
        return Fail("the control cannot be placed on a form");
    (*hosted)->Move(240, 240, 2550, 675);
    form.Show();
    struct Step {
        const char* say;
        const char16_t* property;
        host::Variant value;
    };
    const Step steps[] = {
        {"the text -12.5 with 8 digits, 2 after the point", u"Text", host::Variant(u"-12.5")},
        {"rectangular digits", u"Style", host::Variant(1)},
        {"3.14159, truncated to two decimals", u"Text", host::Variant(u"3.14159")},
        {"a raised border", u"BorderStyle", host::Variant(2)}};
    int n = 0;
    for (const Step& step : steps) {
        if (!host::PutProperty(plate->get(), step.property, step.value))
            return Fail("a property cannot be set");
        std::string path = std::string(argv[1]) + "/glowplate_" + std::to_string(++n) + ".png";
        if (!form.SaveAsPng(path)) return Fail("the picture cannot be saved");
        std::printf("glowPlate: %s (%s)\n", step.say, path.c_str());
    }
    return 0;
}
