// The environment completed by the run time: tool-window documents made
// through the class registry and told their window and size, and button
// faces pasted from the run time's clipboard.
#include "runtime/ide/environment.h"

#include <gtest/gtest.h>

#include "host/classes.h"
#include "host/interface_builder.h"
#include "platform/gfx/gdi.h"
#include "runtime/font.h"
#include "runtime/screen.h"

namespace {

// Checks an environment from ide::MakeEnvironment in three ways: a tool window whose document
// comes from the class registry, the error for a document name that is not registered, and a
// button face pasted from the run time's clipboard. The Document class is registered during static
// initialisation, and its factory leaves a pointer to the newest object in lastMade, which the
// first test reads to see what the window told its document. The clipboard is shared state of the
// process, so the last test empties it before and after use.
const host::GUID kDocumentClsid = host::Guid("{3E9A1C55-7B21-4F0D-A6C4-92D1B7E0F318}");
constexpr std::u16string_view kDocumentName = u"{3E9A1C55-7B21-4F0D-A6C4-92D1B7E0F318}";
constexpr std::u16string_view kPosition = u"{ADFFC8D0-EBE5-11cf-A497-00A0C911E8B9}";

// A document that remembers its window and sizes.
class Document : public host::DispatchObject<Document, ide::IToolDocument> {
  public:
    static const host::InterfaceInfo& Interface() {
        static const host::InterfaceInfo info =
            host::InterfaceBuilder<Document>(u"_Document",
                                             host::Guid("{5D0E7F21-6C3B-4A8E-9F12-7A4B3C2D1E0F}"))
                .Get(u"Resizes", 1, &Document::Resizes, {}, u"How often it was sized")
                .Build();
        return info;
    }
    int32_t Resizes() const { return static_cast<int32_t>(sizes.size()); }
    void SetSite(platform::HWND parentWindow) override { site = parentWindow; }
    void Resize(int32_t width, int32_t height) override { sizes.emplace_back(width, height); }

    platform::HWND site = nullptr;
    std::vector<std::pair<int32_t, int32_t>> sizes;
};

// Not an owner: the pointer is good only while something else, such as the tool window's document,
// keeps the object alive.
Document* lastMade = nullptr;

// The comma expression registers the class while the globals are initialised and then yields true,
// so the name is known before a test body runs. It must stay below kDocumentClsid, because globals
// of one file are initialised in order.
const bool kRegistered =
    (host::RegisterProcessClass(kDocumentClsid,
                                [] {
                                    auto made = host::MakeObject<Document>();
                                    lastMade = made.get();
                                    return host::ComPtr<host::IUnknown>(made->Unknown());
                                }),
     true);

TEST(RuntimeEnvironment, DocumentsAreMadeByNameAndToldTheirWindowAndSize) {
    ASSERT_TRUE(kRegistered);
    auto vbe = ide::MakeEnvironment();
    ide::AddIn& addIn = **vbe->Addins().Add(u"CueScope.Connect", u"");
    std::shared_ptr<ide::ToolDocument> document;
    auto window =
        vbe->Windows().CreateToolWindow(addIn, kDocumentName, u"List", kPosition, document);
    ASSERT_TRUE(window.ok()) << window.error().message;
    ASSERT_NE(lastMade, nullptr);
    EXPECT_EQ(lastMade->site, (*window)->hWnd());
    host::ComPtr<host::IDispatch> object = ide::DocumentObject(document);
    ASSERT_TRUE(object);
    EXPECT_EQ(object.get(), lastMade->AsDispatch());
    (*window)->SetSize(2400, 3600);
    // A single entry also shows that creating the window did not size the document, and that
    // SetSize passes its numbers on unchanged.
    EXPECT_EQ(lastMade->sizes, (std::vector<std::pair<int32_t, int32_t>>{{2400, 3600}}));
}

TEST(RuntimeEnvironment, AnUnregisteredDocumentIsError429NamingIt) {
    auto vbe = ide::MakeEnvironment();
    ide::AddIn& addIn = **vbe->Addins().Add(u"CueScope.Connect", u"");
    std::shared_ptr<ide::ToolDocument> document;
    auto window =
        vbe->Windows().CreateToolWindow(addIn, u"Nobody.Document", u"List", kPosition, document);
    ASSERT_FALSE(window.ok());
    EXPECT_EQ(window.error().code, 429);
    EXPECT_NE(window.error().message.find("Nobody.Document"), std::string::npos);
    // A window whose document could not be made must not stay in the collection.
    EXPECT_EQ(vbe->Windows().Count(), 0);
}

TEST(RuntimeEnvironment, FacesComeFromTheClipboardsPicture) {
    auto vbe = ide::MakeEnvironment();
    auto button = *(*vbe->CommandBars().Item(2))->Controls().Add(ide::ControlType::Button);
    runtime::Clipboard::Clear();
    EXPECT_EQ(button->PasteFace().error().code, 5);

    platform::HBITMAP bitmap = platform::CreateBitmap32(3, 2);
    uint32_t* pixels = platform::BitmapPixels(bitmap);
    // Six different values reveal a wrong order or a skipped row: i = 1 gives 0x204060, and i = 5
    // gives 0x60C120, where the low byte has carried (0x30 * 6 = 0x120).
    for (uint32_t i = 0; i < 6; ++i) pixels[i] = 0x102030 * (i + 1);
    runtime::Clipboard::SetData(host::MakeObject<runtime::Picture>(bitmap));
    // Text on the clipboard must not displace the picture that PasteFace looks for.
    runtime::Clipboard::SetText(u"text beside the picture");
    ASSERT_TRUE(button->PasteFace().ok());
    EXPECT_EQ(button->FaceImage().width, 3);
    EXPECT_EQ(button->FaceImage().height, 2);
    EXPECT_EQ(button->FaceImage().pixels,
              (std::vector<uint32_t>{0x102030, 0x204060, 0x306090, 0x4080C0, 0x50A0F0, 0x60C120}));
    runtime::Clipboard::Clear();
    EXPECT_FALSE(runtime::Clipboard::GetData());
}

}  // namespace
