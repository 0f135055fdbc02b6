// SlotKeeper as a host sees it: registered by the registration tool, created
// by its programmatic name, called late-bound by the names and dispatch
// identifiers of its type library.
#include <gtest/gtest.h>

#include "host/classes.h"
#include "host/conformance/conformance.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "test_support.h"

namespace slotkeeper {
namespace {

using host::Variant;
using host::conformance::Conformance;
using platform::Hive;
using platform::Registry;

// Written out here and not taken from the library, so an accidental change of an identifier shows
// up as a failed test.
const char* kClsid = "{2CB6EE90-850F-47EA-8347-7F70E85C147D}";
const char* kLibId = "{49D80FD2-120E-4DB5-B961-C2EE7E76AF33}";

std::string BuildPath(const std::string& relative) {
    return std::string(SUITE_BUILD_DIR) + "/" + relative;
}

// Runs the registration tool silently and returns its exit code, or -1 if it could not be started,
// so that both kinds of failure differ from the 0 that SetUp expects.
int RunRegsvr32(const std::string& args) {
    platform::Result<platform::Process> p =
        platform::Process::Start(BuildPath("bin/regsvr32") + " /s " + args);
    return p ? p->Wait() : -1;
}

class Component : public testing::FileTest {
  protected:
    void SetUp() override {
        // The base class creates the platform root, so it has to run before anything else in the
        // set-up.
        FileTest::SetUp();
        // Registration must come before CreateObject, which finds the class by its programmatic
        // name.
        ASSERT_EQ(RunRegsvr32(BuildPath("lib/slotkeeper.dll")), 0);
        host::Result<host::ComPtr<host::IDispatch>> created =
            host::CreateObject(u"SlotKeeperLib.SlotKeeper");
        ASSERT_TRUE(created) << "error " << created.error().number;
        keeper_ = *created;
    }

    host::Result<Variant> Call(std::u16string_view name, std::vector<Variant> args = {}) {
        return host::CallMethod(keeper_.get(), name, std::move(args));
    }
    host::Result<Variant> Get(std::u16string_view name, std::vector<Variant> args = {}) {
        return host::GetProperty(keeper_.get(), name, std::move(args));
    }

    host::ComPtr<host::IDispatch> keeper_;
};

// The dispatch identifiers are given as plain numbers, which pins the published values
// independently of the constants in the library's source.
host::conformance::ComponentCase SlotKeeperCase() {
    host::conformance::ComponentCase c;
    c.name = "SlotKeeper";
    c.library = "lib/slotkeeper.dll";
    c.progId = u"SlotKeeperLib.SlotKeeper";
    c.clsid = host::Guid(kClsid);
    c.members = {{u"Value", 0},           {u"Count", 0x68030000},
                 {u"VType", 0x68030001},  {u"AutoDetectVars", 0x68030002},
                 {u"Add", 0x60030004},    {u"Remove", 0x60030005},
                 {u"Clear", 0x60030006},  {u"PutVars", 0x60030007},
                 {u"GetVars", 0x60030008}};
    return c;
}

INSTANTIATE_TEST_SUITE_P(SlotKeeper, Conformance, ::testing::Values(SlotKeeperCase()),
                         host::conformance::CaseName);

// Beyond what every component registers: the type library's version, the
// interface, and the class's own names.
TEST_F(Component, RegistersItsTypeLibraryAsVersion9) {
    const std::string cls = std::string("CLSID\\") + kClsid;
    EXPECT_EQ(*Registry::QueryValue(Hive::ClassesRoot, cls + "\\ProgID", ""),
              "SlotKeeperLib.SlotKeeper");
    EXPECT_EQ(*Registry::QueryValue(Hive::ClassesRoot, cls + "\\TypeLib", ""), kLibId);
    EXPECT_TRUE(
        Registry::KeyExists(Hive::ClassesRoot, std::string("TypeLib\\") + kLibId + "\\9.0"));
    EXPECT_TRUE(Registry::KeyExists(Hive::ClassesRoot,
                                    "Interface\\{61DCF648-0297-422C-9789-22CB97FFB686}"));
    // Asks the live object for its class description, so this checks what the object reports about
    // itself and not what the registry holds.
    const host::CoClassInfo* info = keeper_.As<host::IProvideClassInfo>()->GetClassInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name, u"SlotKeeper");
    EXPECT_EQ(info->defaultInterface->name, u"_SlotKeeper");
}

TEST_F(Component, AHostSavesAndRestoresItsValuesThroughTheInterface) {
    EXPECT_EQ(*Get(u"Count"), Variant(0.0));
    EXPECT_EQ(*Get(u"AutoDetectVars"), Variant(true));
    // Add's Index is optional: it appends.
    EXPECT_EQ(*Call(u"Add", {Variant(int32_t{8})}), Variant(0.0));
    // Inserting at 0 moves the text entry up to index 1, where the next line gives it its value.
    // The arguments come as 16-bit and 32-bit integers although Add takes a 32-bit type and a
    // double index, so the dispatch layer has to convert them.
    EXPECT_EQ(*Call(u"Add", {Variant(int16_t{3}), Variant(int32_t{0})}), Variant(0.0));
    // For a property with an index the new value is passed apart from the index list. The entry at
    // 0 is left with the 1 that Add stored, which is what the read back finds.
    ASSERT_TRUE(host::PutProperty(keeper_.get(), u"Value", Variant(u"abc"), {Variant(1.0)}));
    EXPECT_EQ(*Get(u"VType", {Variant(0.0)}), Variant(int32_t{3}));

    // The default member is Value.
    host::Result<Variant> byDefault =
        host::Invoke(keeper_.get(), 0, host::DISPATCH_PROPERTYGET, {Variant(1.0)});
    EXPECT_EQ(*byDefault, Variant(u"abc"));

    const std::u16string file = NameOf("c.bin");
    EXPECT_EQ(*Call(u"PutVars", {Variant(file)}), Variant(int32_t{14}));  // 6 + 7 bytes
    // Appending writes the same 13 bytes again, from position 14 to 26, so the result is 27.
    EXPECT_EQ(*Call(u"PutVars", {Variant(file), Variant(true)}), Variant(int32_t{27}));
    ASSERT_TRUE(Call(u"Clear"));
    EXPECT_EQ(*Get(u"Count"), Variant(0.0));
    // A count of 2 stops after the first copy of the list, and the result, 14, is where the second
    // copy starts.
    EXPECT_EQ(*Call(u"GetVars", {Variant(file), Variant(2.0)}), Variant(int32_t{14}));
    // The missing VarCount takes its default of -1 and reads to the end. The typed read replaces
    // the list, so Count stays 2 instead of growing to 4.
    EXPECT_EQ(*Call(u"GetVars", {Variant(file), Variant::Missing(), Variant(int32_t{14})}),
              Variant(int32_t{27}));
    EXPECT_EQ(*Get(u"Count"), Variant(2.0));
    EXPECT_EQ(*Get(u"Value", {Variant(0.0)}), Variant(int32_t{1}));
    EXPECT_EQ(*Get(u"Value", {Variant(1.0)}), Variant(u"abc"));

    ASSERT_TRUE(host::PutProperty(keeper_.get(), u"AutoDetectVars", Variant(false)));
    ASSERT_TRUE(host::PutProperty(keeper_.get(), u"VType", Variant(int32_t{11}), {Variant(0.0)}));
    // Index 5 is beyond the last entry, so the last one is removed and no error is raised.
    ASSERT_TRUE(Call(u"Remove", {Variant(5.0)}));
    EXPECT_EQ(*Get(u"Count"), Variant(1.0));
}

TEST_F(Component, FailuresReachTheHostAsAutomationErrors) {
    // The index 1.5 is halfway and rounds to the even 2. The new list has only its spare element
    // at 0, so the subscript is out of range.
    host::Result<Variant> value = Get(u"Value", {Variant(0.5 + 1)});
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().number, host::kErrSubscriptOutOfRange);
    EXPECT_EQ(value.error().description, u"Subscript out of range");

    // Index 0 fails here even though Value could read it: the spare element of an empty list is
    // not an entry that can be removed.
    host::Result<Variant> removed = Call(u"Remove", {Variant(0.0)});
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().number, host::kErrSubscriptOutOfRange);

    host::Result<Variant> read = Call(u"GetVars", {Variant(NameOf("none.bin"))});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().number, host::kErrFileNotFound);
    EXPECT_EQ(read.error().description, u"File not found");
}

}  // namespace
}  // namespace slotkeeper
