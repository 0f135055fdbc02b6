// cutoutbox_tour FOLDER: the window-shape control's step of the suite's
// tour. It places a registered cutoutBox on a form, as a saved form loads
// it (hidden), gives the form each shape in turn and saves a picture of the
// shaped window into FOLDER: cutoutbox-ellipse.png, cutoutbox-rounded.png,
// cutoutbox-hole.png. Exit code 0, or 1 with the failure on standard error.
#include <iostream>
#include <string>
#include <vector>

#include "host/classes.h"
#include "host/persist.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "runtime/form.h"
#include "runtime/hosted.h"

namespace {

using host::Variant;

int Fail(const std::string& what, const std::u16string& why) {
    std::cerr << "cutoutbox tour: " << what << ": " << platform::Utf16ToUtf8(why) << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: cutoutbox_tour FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    platform::MakeDirectories(folder);
    runtime::Form form(u"Form1");
    form.SetCaption(u"Shaped by cutoutBox");
    auto placed = runtime::PlaceControl(form, u"CutoutBoxLib.cutoutBox", u"cutoutBox1");
    if (!placed) return Fail("placing CutoutBoxLib.cutoutBox", placed.error().description);
    if (auto loaded = (*placed)->Load(host::MakeObject<host::PropertyBag>().get()); !loaded)
        return Fail("loading the control", loaded.error().description);
    form.Show();
    struct Step {
        const char* file;
        const char* says;
        std::vector<Variant> args;
    };
    const Step steps[] = {
        {"cutoutbox-ellipse.png",
         "an ellipse 200 x 100 at the window's top-left",
         {Variant(0), Variant(0), Variant(0), Variant(200), Variant(100)}},
        {"cutoutbox-rounded.png",
         "a rectangle 250 x 180 with corners rounded 60 x 40",
         {Variant(1), Variant(20), Variant(10), Variant(250), Variant(180), Variant(60),
          Variant(40)}},
        {"cutoutbox-hole.png",
         "the whole window with a 100 x 100 hole at (50, 50)",
         {Variant(2), Variant(50), Variant(50), Variant(100), Variant(100)}},
    };
    for (const Step& step : steps) {
        auto made = host::CallMethod((*placed)->InnerObject(), u"Make", step.args);
        if (!made) return Fail("Make", made.error().description);
        std::string path = folder + "/" + step.file;
        if (!form.SaveAsPng(path)) return Fail("saving " + path, u"cannot write");
        std::cout << "cutoutBox: " << step.says << " -> " << path << "\n";
    }
    return 0;
}
