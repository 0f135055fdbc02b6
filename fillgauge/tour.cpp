// fillgauge_tour FOLDER: the level gauge's step of the suite's tour. It
// creates the registered control by its programmatic name, places two
// gauges on a form (one filling upward in small segments, one filling to the
// right in solid blocks), steps their value from the minimum to the maximum
// and saves a picture of the form at each step into FOLDER
// (fillgauge_1.png, ...).
#include <cstdio>
#include <filesystem>
#include <string>

#include "host/classes.h"
#include "runtime/form.h"
#include "runtime/hosted.h"

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "fillgauge_tour: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: fillgauge_tour FOLDER");
    std::filesystem::create_directories(argv[1]);
    runtime::Form form;
    form.SetCaption(u"fillGauge");
    form.SetClientSize(4800, 3600);
    struct Placed {
        const char16_t* name;
        int32_t left, top, width, height, style, orientation;
        host::ComPtr<host::IDispatch> gauge;
    };
    Placed gauges[] = {{u"Tank", 240, 240, 1560, 3000, 1, 0, nullptr},
                       {u"Progress", 2040, 240, 2520, 1050, 0, 2, nullptr}};
    for (Placed& p : gauges) {
        host::Result<host::ComPtr<host::IDispatch>> made =
            host::CreateObject(u"fillGauge.fillGauge");
        if (!made) return Fail("fillGauge.fillGauge is not registered (regsvr32 fillGauge.ocx)");
        p.gauge = *made;
        auto hosted = form.Add<runtime::HostedControl>(p.name);
        if (!hosted || !(*hosted)->Attach(p.gauge.get()) || !(*hosted)->InitNew())
            return Fail("the control cannot be placed on a form");
        (*hosted)->Move(p.left, p.top, p.width, p.height);
        if (!host::PutProperty(p.gauge.get(), u"BarStyle", host::Variant(p.style)) ||
            !host::PutProperty(p.gauge.get(), u"BarOrientation", host::Variant(p.orientation)))
            return Fail("a property cannot be set");
    }
    (void)host::PutProperty(gauges[1].gauge.get(), u"Text", host::Variant(u"@C of @D"));
    form.Show();
    int n = 0;
    for (int32_t value : {0, 10, 20, 30, 40}) {
        for (const Placed& p : gauges) {
            if (!host::PutProperty(p.gauge.get(), u"CurrentValue", host::Variant(value)))
                return Fail("a property cannot be set");
        }
        std::string path = std::string(argv[1]) + "/fillgauge_" + std::to_string(++n) + ".png";
        if (!form.SaveAsPng(path)) return Fail("the picture cannot be saved");
        std::printf("fillGauge: value %d of 0 to 40, danger above 27 (%s)\n", value, path.c_str());
    }
    return 0;
}
