// The ordered collection as a host calls it: numbered from 1, by its
// default member, with the run time's error for an index outside.
#include "host/collection.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(Collection, KeepsValuesInOrderFromOne) {
    ComPtr<Collection> list = MakeObject<Collection>();
    IDispatch* d = list->AsDispatch();
    ASSERT_TRUE(CallMethod(d, u"Add", {Variant(u"a")}));
    ASSERT_TRUE(CallMethod(d, u"Add", {Variant(2)}));
    ASSERT_TRUE(CallMethod(d, u"Add", {Variant(u"c")}));
    EXPECT_EQ(GetProperty(d, u"Count")->I4(), 3);
    EXPECT_EQ(Invoke(d, DISPID_VALUE, DISPATCH_PROPERTYGET, {Variant(1)})->Str(), u"a");
    ASSERT_TRUE(CallMethod(d, u"Remove", {Variant(2)}));
    EXPECT_EQ(GetProperty(d, u"Item", {Variant(2)})->Str(), u"c");
    for (int32_t bad : {0, 3}) {
        Result<Variant> outside = GetProperty(d, u"Item", {Variant(bad)});
        ASSERT_FALSE(outside);
        EXPECT_EQ(outside.error().number, kErrInvalidCall);
        EXPECT_EQ(CallMethod(d, u"Remove", {Variant(bad)}).error().number, kErrInvalidCall);
    }
    EXPECT_EQ(list->Count(), 2);
}

}  // namespace
}  // namespace host
