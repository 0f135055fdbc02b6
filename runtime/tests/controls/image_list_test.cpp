// The image list: its pictures by position and key, and the collection as
// automation clients read it.
#include <gtest/gtest.h>

#include "host/errors.h"
#include "runtime/tests/sample_forms.h"

namespace {

using namespace runtime;
using namespace runtimetest;

TEST(ImageListTest, PicturesByPositionAndKeyAlsoByAutomation) {
    auto picture = SamplePicture(30, 15);
    Form f;
    auto& images = Must(f.Add<ImageList>(u"ImageList1"));
    ListImages& list = images.ListImages();
    ASSERT_TRUE(list.Add(0, u"a", picture).ok());
    ASSERT_TRUE(list.Add(1, u"b", SamplePicture(4, 4)).ok());
    EXPECT_EQ((*list.Item(u"a"))->Index(), 2);
    EXPECT_EQ(list.Add(0, u"A", picture).error().number, host::kErrKeyNotUnique);
    EXPECT_EQ(list.Item(3).error().number, host::kErrIndexOutOfBounds);
    EXPECT_EQ(list.Item(u"z").error().number, host::kErrElementNotFound);
    // The collection by automation, as a component reads it.
    EXPECT_EQ(host::GetProperty(&list, u"Count")->I4(), 2);
    auto second = host::GetProperty(&list, u"Item", {host::Variant(int32_t(2))});
    ASSERT_TRUE(second.ok());
    auto shown = host::GetProperty(second->Dispatch().get(), u"Picture");
    ASSERT_TRUE(shown.ok());
    EXPECT_EQ(host::GetProperty(shown->Dispatch().get(), u"Handle")->I4(), picture->Handle());
    ASSERT_TRUE(host::CallMethod(&list, u"Remove", {host::Variant(u"a")}).ok());
    EXPECT_EQ(list.Count(), 1);
}

}  // namespace
