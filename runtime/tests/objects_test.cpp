// The objects forms use: fonts, pictures, the screen and the clipboard.
#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "runtime/screen.h"
#include "runtime/tests/sample_forms.h"

namespace {

using namespace runtime;
using namespace runtimetest;

// A clone is independent: resizing the copy to 12 leaves the original at 10, while the bold flag
// carries over.
TEST(ObjectsTest, FontsCloneAndPicturesLoad) {
    auto font = host::MakeObject<Font>(u"Arial", 10, true);
    auto copy = font->Clone();
    ASSERT_TRUE(copy->SetSize(12).ok());
    EXPECT_EQ(font->Size(), 10);
    EXPECT_TRUE(copy->Bold());
    EXPECT_EQ(font->SetSize(0).error().number, host::kErrInvalidPropertyValue);
    // 10 points at 96 dots per inch are 10 * 96 / 72 = 13.3 pixels; the minus sign marks a
    // character height in a LOGFONT.
    EXPECT_EQ(font->Description().lfHeight, -13);

    EXPECT_EQ(LoadPicture(platform::PlatformRoot() + "/none.png").error().number, 53);
    std::string junk = platform::PlatformRoot() + "/junk.png";
    ASSERT_TRUE(platform::WriteFileAtomically(junk, "junk").ok());
    EXPECT_EQ(LoadPicture(junk).error().number, 481);
    auto picture = SamplePicture(30, 15);
    // 30 pixels at 96 per inch are 30 * 2540 / 96 = 793.75, rounded to 794.
    EXPECT_EQ(picture->Width(), 794) << "HIMETRIC";
    EXPECT_EQ(Picture::FromHandle(picture->Handle()), picture.get());
    EXPECT_EQ(host::GetProperty(picture.get(), u"Handle")->I4(), picture->Handle());

    // The temporary picture is released at the end of this statement, leaving only its number.
    int32_t gone = SamplePicture(2, 2)->Handle();
    EXPECT_EQ(Picture::FromHandle(gone), nullptr) << "a released picture's handle is void";
}

TEST(ObjectsTest, ScreenMeasuresAndClipboard) {
    EXPECT_EQ(Screen::TwipsPerPixelX(), 15);
    EXPECT_EQ(Screen::PixelsX(2175), 145);
    // -22 / 15 is about -1.47 and gives -1, so negative values aren't rounded down to -2.
    EXPECT_EQ(Screen::PixelsY(-22), -1);
    EXPECT_EQ(Screen::Width(), 1024 * 15);
    Clipboard::SetText(u"copied");
    EXPECT_EQ(Clipboard::GetText(), u"copied");
    Clipboard::Clear();
    EXPECT_EQ(Clipboard::GetText(), u"");
}

}  // namespace
