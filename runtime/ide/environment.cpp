// Tool-window documents made through the class registry, and faces pasted
// from the run time's clipboard.
#include "runtime/ide/environment.h"

#include <algorithm>

#include "host/classes.h"
#include "platform/gfx/gdi.h"
#include "platform/text.h"
#include "runtime/font.h"
#include "runtime/screen.h"

namespace ide {

AutomationDocument::AutomationDocument(host::ComPtr<host::IDispatch> object)
    : object_(std::move(object)) {}

void AutomationDocument::Resized(int32_t widthTwips, int32_t heightTwips) {
    // A document that does not implement IToolDocument gives a null pointer here, and the size
    // change is dropped without an error.
    if (auto document = object_.As<IToolDocument>()) document->Resize(widthTwips, heightTwips);
}

host::ComPtr<host::IDispatch> DocumentObject(const std::shared_ptr<ToolDocument>& document) {
    // The cast yields null both for an empty shared pointer and for a document of another class,
    // so callers need no check of their own first.
    auto* hosted = dynamic_cast<AutomationDocument*>(document.get());
    return hosted ? hosted->Object() : nullptr;
}

namespace {

platform::Result<std::shared_ptr<ToolDocument>> MakeDocument(std::u16string_view progId,
                                                             Window& window) {
    auto object = host::CreateObject(progId);
    if (!object) {
        // Whatever number creation failed with, the caller sees kErrCannotCreateObject; the cause
        // survives only in the text, which reads "description: progId".
        return platform::Error{host::kErrCannotCreateObject,
                               platform::Utf16ToUtf8(object.error().description) + ": " +
                                   platform::Utf16ToUtf8(progId)};
    }
    // The site is set before the object is wrapped, so it knows its parent window before a Resized
    // call can reach it through the AutomationDocument.
    if (auto document = object->As<IToolDocument>()) document->SetSite(window.hWnd());
    return std::shared_ptr<ToolDocument>(std::make_shared<AutomationDocument>(*object));
}

std::optional<Face> ClipboardPicture() {
    host::ComPtr<runtime::Picture> picture = runtime::Clipboard::GetData();
    if (!picture) return std::nullopt;
    platform::HBITMAP bitmap = picture->Bitmap();
    const uint32_t* pixels = platform::BitmapPixels(bitmap);
    if (!pixels) return std::nullopt;
    platform::SIZE size = platform::GetBitmapSize(bitmap);
    Face face{size.cx, size.cy, {}};
    // The pixels are copied while `picture` still holds its reference, so the face does not depend
    // on the bitmap afterwards. The count is multiplied as size_t to keep large dimensions from
    // overflowing a 32-bit product; a 16 by 16 bitmap copies 256 pixels.
    face.pixels.assign(pixels,
                       pixels + static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy));
    return face;
}

}  // namespace

VbeOptions RuntimeOptions() {
    return {.makeDocument = MakeDocument, .clipboardPicture = ClipboardPicture};
}

std::unique_ptr<Vbe> MakeEnvironment() {
    return std::make_unique<Vbe>(RuntimeOptions());
}

platform::Error FromHost(const host::AutomationError& error) {
    return {error.number, platform::Utf16ToUtf8(error.description)};
}

host::AutomationError ToHost(const platform::Error& error) {
    // The code is narrowed to the 32 bits a host error number has.
    return host::RuntimeError(static_cast<int32_t>(error.code),
                              platform::Utf8ToUtf16(error.message));
}

}  // namespace ide
