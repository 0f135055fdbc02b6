// Rowpilot.ocx as a host sees it: registered and created by its programmatic
// names, its properties with their defaults, notifications and the design
// time refusal, and persistence in the stated order.
#include "bar_fixture.h"
#include "host/conformance/conformance.h"

namespace rowpilot {
namespace {

using host::Variant;
using host::conformance::Conformance;
using testing::BarTest;

// Describes the bar for the shared conformance suite: how to find it, which members and DISPIDs it
// must offer, what it saves and which events it declares. A member added to or removed from the
// bar's interface has to be changed here too.
host::conformance::ComponentCase AdvBarCase() {
    host::conformance::ComponentCase c;
    c.name = "AdvBar";
    c.library = "lib/Rowpilot.ocx";
    c.progId = u"Rowpilot.AdvBar";
    c.clsid = host::Guid("{186641f7-1886-4488-a4ff-6adc977b33ac}");
    auto id = [](uint32_t v) { return static_cast<host::DISPID>(v); };
    // Clients bound early store these numbers, so a renumbered member breaks them even when its
    // name stays. Properties count down from 0x6803000E for BackColor to 0x68030000 for HotKeys;
    // methods have a range of their own, from 0x60030018 to 0x60030023.
    c.members = {{u"BackColor", id(0x6803000E)},
                 {u"ForeColor", id(0x6803000D)},
                 {u"Font", id(0x6803000C)},
                 {u"BackStyle", id(0x6803000B)},
                 {u"BorderStyle", id(0x6803000A)},
                 {u"Refresh", id(0x60030018)},
                 {u"RecSet", id(0x68030009)},
                 {u"Controls", id(0x68030008)},
                 {u"DisableControlInParent", id(0x6003001F)},
                 {u"EnableControlInParent", id(0x60030020)},
                 {u"EnblDsbl", id(0x60030021)},
                 {u"ShowHide", id(0x60030022)},
                 {u"GetMyFocus", id(0x60030023)},
                 {u"Enabled", id(0x68030007)},
                 {u"CloseRecsetOnExit", id(0x68030006)},
                 {u"IsTransacted", id(0x68030005)},
                 {u"ModeOfSave", id(0x68030004)},
                 {u"zUpdateMode", id(0x68030003)},
                 {u"DeleteNotify", id(0x68030002)},
                 {u"ContainerHwnd", id(0x68030001)},
                 {u"HotKeys", id(0x68030000)}};
    // The order is the order of writing. The three Booleans are false because the bar starts with
    // them true, and apart from DeleteNotify a property is saved only when it differs from its
    // default.
    c.persisted = {
        {u"BackColor", Variant(int32_t{255})},  {u"BackStyle", Variant(int16_t{1})},
        {u"Enabled", Variant(false)},           {u"CloseRecsetOnExit", Variant(int32_t{1})},
        {u"IsTransacted", Variant(int32_t{1})}, {u"ModeOfSave", Variant(int32_t{1})},
        {u"DeleteNotify", Variant(false)},      {u"HotKeys", Variant(false)}};
    // The names come from the bar's own event table, the one the fixture's sink subscribes from,
    // so a new event needs no change here.
    for (const host::MemberInfo& m : AdvBarEvents().members) c.events.push_back(m.name);
    return c;
}

INSTANTIATE_TEST_SUITE_P(Rowpilot, Conformance, ::testing::Values(AdvBarCase()),
                         host::conformance::CaseName);

TEST(RowpilotLibrary, PublicTypesIsCreatableAndHasNoMembers) {
    // This test does not use BarTest, and the class can be created by name only once its library
    // is registered.
    testing::Register("lib/Rowpilot.ocx");
    host::Result<host::ComPtr<host::IDispatch>> types = host::CreateObject(u"Rowpilot.PublicTypes");
    ASSERT_TRUE(types);
    EXPECT_TRUE((*types)->GetTypeInfo()->members.empty());
}

// The bag's entries in the order they were written.
class RecordingBag : public host::ComObject<host::IPropertyBag> {
  public:
    // The name must match exactly, and the first entry wins. For a missing name the value is left
    // untouched and an error is returned, which is how a loading bar learns that it has to keep
    // its default.
    host::HRESULT Read(const std::u16string& name, Variant* value) override {
        for (const auto& [n, v] : entries)
            if (n == name) {
                *value = v;
                return host::S_OK;
            }
        return host::E_INVALIDARG;
    }
    host::HRESULT Write(const std::u16string& name, const Variant& value) override {
        // Entries are appended and never replaced, so a property written twice would show up as
        // two entries.
        entries.emplace_back(name, value);
        return host::S_OK;
    }
    std::vector<std::pair<std::u16string, Variant>> entries;
};

// The values come from the InitNew call in SetUp; Start is not called, so there is neither a
// recordset nor a visible form.
TEST_F(BarTest, FirstPlacementGivesTheDefaults) {
    EXPECT_EQ(bar_->GetCloseRecsetOnExit(), zYes);
    EXPECT_EQ(bar_->GetIsTransacted(), tYes);
    EXPECT_EQ(bar_->GetModeOfSave(), zNavFlush);
    EXPECT_EQ(bar_->GetzUpdateMode(), zNone);
    EXPECT_TRUE(bar_->GetDeleteNotify());
    EXPECT_TRUE(bar_->GetHotKeys());
    EXPECT_TRUE(bar_->GetEnabled());
    ASSERT_TRUE(bar_->GetFont());
    EXPECT_EQ(host::GetProperty(bar_->GetFont().get(), u"Name")->Str(), u"MS Sans Serif");
    EXPECT_EQ(bar_->GetContainerHwnd(), 0) << "no window before the form is shown";
    host::ComPtr<host::IDispatch> controls = bar_->GetControls();
    EXPECT_EQ(*host::GetProperty(controls.get(), u"Count"), Variant(int32_t{10}));
    // Names are looked up without regard to case: cmdsave finds cmdSave, and the control still
    // reports its own spelling.
    host::Result<Variant> save = host::GetProperty(controls.get(), u"Item", {Variant(u"cmdsave")});
    ASSERT_TRUE(save);
    EXPECT_EQ(*host::GetProperty(save->Dispatch().get(), u"Name"), Variant(u"cmdSave"));
    // There are ten controls but index 10 is refused, so valid indexes stay below the count.
    host::Result<Variant> tenth =
        host::GetProperty(controls.get(), u"Item", {Variant(int32_t{10})});
    ASSERT_FALSE(tenth);
    EXPECT_EQ(tenth.error().number, host::kErrInvalidCall);
}

TEST_F(BarTest, SavingWritesOnlyWhatDiffersAndAlwaysDeleteNotify) {
    auto bag = host::MakeObject<RecordingBag>();
    ASSERT_TRUE(hosted_->Save(bag.get()));
    // DeleteNotify is written even though it still has its default, true.
    ASSERT_EQ(bag->entries.size(), 1u);
    EXPECT_EQ(bag->entries[0].first, u"DeleteNotify");
    EXPECT_EQ(bag->entries[0].second, Variant(true));

    // The properties are set in a different order from the one expected below, which shows that
    // the bar writes in a fixed order and not in the order of change.
    bar_->PutHotKeys(false);
    bar_->PutModeOfSave(zNormal);
    bar_->PutBackColor(7);
    bag = host::MakeObject<RecordingBag>();
    ASSERT_TRUE(hosted_->Save(bag.get()));
    std::vector<std::u16string> names;
    for (const auto& e : bag->entries) names.push_back(e.first);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"BackColor", u"ModeOfSave", u"DeleteNotify",
                                                  u"HotKeys"}));

    // Read back by another bar; a bag without "Enabled" leaves it enabled.
    auto other = host::MakeObject<AdvBar>();
    auto* site = *form_.Add<runtime::HostedControl>(u"NavBar2");
    ASSERT_TRUE(site->Attach(other->Unknown()));
    // Load takes the place of InitNew here, so whatever the bag lacks must get its default while
    // loading.
    ASSERT_TRUE(site->Load(bag.get()));
    EXPECT_FALSE(other->GetHotKeys());
    EXPECT_EQ(other->GetModeOfSave(), zNormal);
    EXPECT_EQ(other->GetBackColor(), 7);
    EXPECT_TRUE(other->GetEnabled());
    EXPECT_TRUE(other->GetDeleteNotify());
    EXPECT_EQ(other->GetzUpdateMode(), zNone);
}

TEST_F(BarTest, TheUpdateModeCannotBeSetInTheDesigner) {
    form_.SetUserMode(false);
    // Set through the dispatch interface, as a host would do it, so the refusal arrives as an
    // error with a number and a description. The read below shows that the old mode is kept.
    host::Status refused = host::PutProperty(bar_->AsDispatch(), u"zUpdateMode", Variant(zAdd));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().number, 387);
    EXPECT_EQ(refused.error().description, u"Set not permitted");
    EXPECT_EQ(*host::GetProperty(bar_->AsDispatch(), u"zUpdateMode"), Variant(int32_t{zNone}));
    form_.SetUserMode(true);
    ASSERT_TRUE(host::PutProperty(bar_->AsDispatch(), u"zUpdateMode", Variant(zEdit)));
    EXPECT_EQ(bar_->GetzUpdateMode(), zEdit);
    EXPECT_TRUE(bar_->State().IsDirty());
}

TEST_F(BarTest, AssigningTheRecordsetAgainReplacesItAndItsConnection) {
    Start();
    auto second = *host::CreateObject(u"ADODB.Recordset");
    // Opened with a connection string instead of connection_, so this recordset has a connection
    // of its own. With three branches, id > 1 leaves two rows, which makes 2 the last position.
    ASSERT_TRUE(host::CallMethod(second.get(), u"Open",
                                 {Variant(u"SELECT * FROM Branches WHERE id > 1"),
                                  Variant(platform::Utf8ToUtf16("Data Source=" + path_))}));
    ASSERT_TRUE(host::PutProperty(bar_->AsDispatch(), u"RecSet", Variant(second)));
    EXPECT_EQ(bar_->GetRecSet(), second);
    Click(AdvBar::cmdLast);
    EXPECT_EQ(*host::GetProperty(second.get(), u"AbsolutePosition"), Variant(int32_t{2}))
        << "the bar moves the new recordset";
    // The first recordset has not moved from its first row, so the click on Last did not reach it.
    EXPECT_EQ(*host::GetProperty(recordset_.get(), u"AbsolutePosition"), Variant(int32_t{1}));
    // The bar's transactions now go to the second recordset's own connection:
    // a transaction there leaves the first connection without one.
    Click(AdvBar::cmdEdit);
    // Edit begins a transaction while IsTransacted has its default, tYes. Had the bar begun it on
    // the first connection, this commit would have succeeded.
    host::Result<host::Variant> none = host::CallMethod(connection_.get(), u"CommitTrans");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().number, 3034);
}

}  // namespace
}  // namespace rowpilot
