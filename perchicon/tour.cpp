// perchicon_tour FOLDER: the notification-area icon's step of the suite's
// tour. It places a registered sysTray on a form, gives it two pictures and
// a tip, shows the icon, clicks it as the shell reports a click (printing
// the events the control raises), animates it over three pictures for a
// few ticks of its timer and removes it. Pictures in FOLDER:
// perchicon-area.png (the notification area with the icon) and
// perchicon-frame-N.png (the area at each animation frame). Exit code 0, or
// 1 with the failure on standard error.
#include <iostream>
#include <string>
#include <vector>

#include "host/classes.h"
#include "host/events.h"
#include "platform/gfx/png.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/shell_notify.h"
#include "platform/text.h"
#include "runtime/controls.h"
#include "runtime/form.h"
#include "runtime/hosted.h"
#include "runtime/notify_area.h"

namespace {

using host::ComPtr;
using host::Variant;
using namespace platform;

int Fail(const std::string& what, const std::u16string& why) {
    std::cerr << "perchicon tour: " << what << ": " << Utf16ToUtf8(why) << "\n";
    return 1;
}

// A 16 x 16 picture: a coloured disc with a white rim.
ComPtr<runtime::Picture> Disc(COLORREF colour) {
    HBITMAP bitmap = CreateBitmap32(16, 16);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    FillRect(dc, RECT{0, 0, 16, 16}, GetSysColorBrush(COLOR_BTNFACE));
    HBRUSH brush = CreateSolidBrush(colour);
    SelectObject(dc, brush);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    Ellipse(dc, 1, 1, 15, 15);
    DeleteDC(dc);
    DeleteObject(brush);
    return host::MakeObject<runtime::Picture>(bitmap);
}

bool SaveArea(const std::string& path) {
    HBITMAP area = runtime::PaintNotifyArea();
    bool saved = bool(SavePng(area, path));
    DeleteObject(area);
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: perchicon_tour FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    MakeDirectories(folder);
    runtime::Form form(u"Form1");
    auto placed = runtime::PlaceControl(form, u"PerchIcon.sysTray", u"sysTray1");
    if (!placed) return Fail("placing PerchIcon.sysTray", placed.error().description);
    host::IDispatch* tray = (*placed)->InnerObject();
    form.Show();

    const host::CoClassInfo* cls =
        ComPtr<host::IDispatch>(tray).As<host::IProvideClassInfo>()->GetClassInfo();
    auto sink = host::MakeObject<host::EventSink>(*cls->defaultSource);
    for (const char16_t* name : {u"Click", u"DblClick", u"RightClick", u"RightDblClick"})
        sink->On(name, [name](std::span<Variant>) {
            std::cout << "sysTray: event " << Utf16ToUtf8(name) << "\n";
        });
    sink->On(u"MouseMove", [](std::span<Variant>) { std::cout << "sysTray: event MouseMove\n"; });
    if (!host::Advise(tray, cls->defaultSource->iid, sink->Unknown()))
        return Fail("connecting the events", u"refused");

    auto red = Disc(RGB(192, 0, 0)), blue = Disc(RGB(0, 0, 192));
    for (auto [name, picture] : {std::pair{u"TrayIcon1", red}, std::pair{u"TrayIcon2", blue}}) {
        auto id = host::GetDispId(tray, name);
        if (!id || !host::Invoke(tray, *id, host::DISPATCH_PROPERTYPUTREF,
                                 {Variant(ComPtr<host::IDispatch>(picture.get()))}))
            return Fail("setting the pictures", u"refused");
    }
    if (!host::PutProperty(tray, u"TrayTip", Variant(u"Two new messages")) ||
        !host::CallMethod(tray, u"ShowIcon"))
        return Fail("showing the icon", u"refused");
    std::string path = folder + "/perchicon-area.png";
    if (!SaveArea(path)) return Fail("saving " + path, u"cannot write");
    std::cout << "sysTray: the icon (TrayIcon2) in the notification area -> " << path << "\n";
    std::cout << "sysTray: the shell reports a left click on the icon\n";
    NotifyIconClick((*placed)->Component()->Window(), 1);

    runtime::Form images(u"frmImages");
    auto* list = *images.Add<runtime::ImageList>(u"ImageList1");
    std::vector<ComPtr<runtime::Picture>> frames{Disc(RGB(255, 0, 0)), Disc(RGB(0, 160, 0)),
                                                 Disc(RGB(0, 0, 255))};
    for (auto& frame : frames) (void)list->ListImages().Add(0, u"", frame);
    if (!host::CallMethod(tray, u"StartAnimation",
                          {Variant(ComPtr<host::IDispatch>(list->ListImages().AsDispatch())),
                           Variant(int32_t{100})}))
        return Fail("starting the animation", u"refused");
    for (int frame = 1; frame <= 4; ++frame) {
        uint32_t before = NotifyIcons().back().icon;
        PumpMessagesUntil([&] { return NotifyIcons().back().icon != before; }, 2000);
        path = folder + "/perchicon-frame-" + std::to_string(frame) + ".png";
        if (!SaveArea(path)) return Fail("saving " + path, u"cannot write");
        std::cout << "sysTray: animation frame " << frame << " -> " << path << "\n";
    }
    (void)host::CallMethod(tray, u"StopAnimation");
    (void)host::CallMethod(tray, u"HideIcon");
    std::cout << "sysTray: the icon is removed\n";
    return 0;
}
