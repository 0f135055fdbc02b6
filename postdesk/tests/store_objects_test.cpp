// The store's automation objects as a host calls them: late bound by the
// type library's names and identifiers, with failures as automation errors.
#include "postdesk/store/store_objects.h"

#include <gtest/gtest.h>

#include "postdesk/store/store.h"
#include "store_fixture.h"

namespace postdesk {
namespace {

using host::ComPtr;
using host::IDispatch;
using host::Variant;

// `info` is a function that the test calls to get the description; `members` pairs each name with
// the identifier a host may have compiled in.
struct InterfaceCase {
    const host::InterfaceInfo& (*info)();
    std::vector<std::pair<std::u16string, uint32_t>> members;
};

// Scripts bind by name, while compiled hosts may keep the numbers, so changing either breaks
// existing callers. Identifier 0 marks the default member, the one a host calls when it names
// none: Item for the lists and Mail for a folder.
TEST(StoreInterfaces, DeclareTheTypeLibrarysNamesAndIdentifiers) {
    // clang-format off
    const InterfaceCase cases[] = {
        {AccountInterface, {{u"checked", 0x68030000}, {u"Password", 0x68030001},
                            {u"UserName", 0x68030002}, {u"smtpServer", 0x68030003},
                            {u"popServer", 0x68030004}, {u"EmailAdress", 0x68030005},
                            {u"AccountName", 0x68030006}, {u"FriendlyName", 0x68030007},
                            {u"DeleteOnServer", 0x68030008}}},
        {AccountsInterface, {{u"Item", 0}, {u"CheckedItems", 0x68030000}, {u"Count", 0x68030001},
                             {u"Add", 0x60030002}, {u"Remove", 0x60030003}}},
        {FoldersInterface, {{u"Item", 0}, {u"Count", 0x68030000}, {u"Add", 0x60030001},
                            {u"Remove", 0x60030002}}},
        {FolderInterface, {{u"Mail", 0}, {u"Foldername", 0x68030000}, {u"Count", 0x68030001},
                           {u"Delete", 0x60030002}, {u"MoveMail", 0x60030003}}},
        {MailInterface, {{u"Subject", 0x68030000}, {u"MailTo", 0x68030001},
                         {u"MailFrom", 0x68030002}, {u"Recipients", 0x68030003},
                         {u"MailContent", 0x68030004}, {u"Account", 0x68030005},
                         {u"WriteToFile", 0x60030007}}},
    };
    // clang-format on
    for (const InterfaceCase& c : cases) {
        const host::InterfaceInfo& info = c.info();
        for (const auto& [name, id] : c.members) {
            // A missing name ends the test here, because the next line reads through the pointer.
            const host::MemberInfo* m = info.FindByName(name);
            ASSERT_NE(m, nullptr) << platform::Utf16ToUtf8(name);
            EXPECT_EQ(static_cast<uint32_t>(m->id), id) << platform::Utf16ToUtf8(name);
        }
    }
    // The by-reference puts of the account's texts and its mark.
    const host::MemberInfo* put = AccountInterface().Find(0x68030001, host::DISPATCH_PROPERTYPUT);
    ASSERT_NE(put, nullptr);
    // The last parameter of a property put is the new value.
    EXPECT_TRUE(put->params.back().IsByRef());
}

// The automation objects wrap the lists of the loaded store, so a test can change something
// through one side and check it on the other.
class StoreObjects : public LoadedStoreTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(LoadedStoreTest::SetUp());
        folders_ = FoldersObject(store_->Folders(), nullptr);
        accounts_ = AccountsObject(store_->Accounts(), nullptr);
    }
    // A failed read is recorded with its description and gives an empty Variant, so the test goes
    // on and the following comparisons fail as well.
    static Variant Get(IDispatch* object, std::u16string_view name,
                       std::vector<Variant> args = {}) {
        host::Result<Variant> v = host::GetProperty(object, name, std::move(args));
        EXPECT_TRUE(v) << platform::Utf16ToUtf8(v ? u"" : v.error().description);
        return v ? *v : Variant();
    }
    // For members whose value is itself an object, such as Item, Mail and Recipients.
    static ComPtr<IDispatch> Object(IDispatch* object, std::u16string_view name,
                                    std::vector<Variant> args = {}) {
        return Get(object, name, std::move(args)).Dispatch();
    }

    ComPtr<IDispatch> folders_;
    ComPtr<IDispatch> accounts_;
};

TEST_F(StoreObjects, AHostReadsAndMovesMessages) {
    ASSERT_TRUE((*store_->Folders()->Item(2))
                    ->Append(MailRecord{u"home", u"To: Bob <b@y>, c@z\r\nSubject: Hi\r\n\r\n"}));
    // Folder numbers are passed as 16-bit integers and message numbers as plain ints, here and in
    // MoveMail below.
    ComPtr<IDispatch> outbox = Object(folders_.get(), u"Item", {Variant(int16_t{2})});
    EXPECT_EQ(Get(outbox.get(), u"Foldername").Str(), u"Outbox");
    EXPECT_EQ(Get(outbox.get(), u"Count").I2(), 1);
    ComPtr<IDispatch> mail = Object(outbox.get(), u"Mail", {Variant(1)});
    EXPECT_EQ(Get(mail.get(), u"Subject").Str(), u"Hi");
    EXPECT_EQ(Get(mail.get(), u"MailTo").Str(), u"Bob <b@y>, c@z");
    // With 1, Recipients gives bare addresses: "Bob <b@y>, c@z" becomes "b@y" and "c@z", without
    // the display name or the blank after the comma. MailTo without an argument gave the field as
    // written.
    ComPtr<IDispatch> recipients = Object(mail.get(), u"Recipients", {Variant(int16_t{1})});
    EXPECT_EQ(Get(recipients.get(), u"Count").I4(), 2);
    EXPECT_EQ(Get(recipients.get(), u"Item", {Variant(1)}).Str(), u"b@y");
    EXPECT_EQ(Get(recipients.get(), u"Item", {Variant(2)}).Str(), u"c@z");

    ASSERT_TRUE(host::CallMethod(outbox.get(), u"MoveMail", {Variant(1), Variant(int16_t{3})}));
    EXPECT_EQ(Get(outbox.get(), u"Count").I2(), 0);
    // The move emptied the Outbox, so message 1 no longer exists. The host gets the same number
    // and prefixed text as a direct caller of the folder.
    host::Result<Variant> gone = host::CallMethod(outbox.get(), u"Delete", {Variant(1)});
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().number, 2);
    EXPECT_EQ(gone.error().description, u"Sub Folder.Delete failed: No current record.");
}

TEST_F(StoreObjects, FoldersAddOfAnExistingNameGivesNothing) {
    host::Result<Variant> dup = host::CallMethod(folders_.get(), u"Add", {Variant(u"inbox")});
    ASSERT_TRUE(dup);
    // A name already in the list, whatever its case, is no error: the call succeeds with an object
    // Variant that holds no object, so a host has to test the result before using it.
    EXPECT_EQ(dup->vt(), host::VT_DISPATCH);
    EXPECT_FALSE(dup->Dispatch());
    host::Result<Variant> added = host::CallMethod(folders_.get(), u"Add", {Variant(u"Work")});
    ASSERT_TRUE(added);
    EXPECT_EQ(Get(added->Dispatch().get(), u"Foldername").Str(), u"Work");
    // Three standard folders and Work; the duplicate added nothing.
    EXPECT_EQ(Get(folders_.get(), u"Count").I2(), 4);
}

TEST_F(StoreObjects, AccountsThroughTheirMembers) {
    host::Result<Variant> added = host::CallMethod(accounts_.get(), u"Add");
    ASSERT_TRUE(added);
    ComPtr<IDispatch> account = added->Dispatch();
    // A new account starts checked and leaves messages on the server.
    EXPECT_TRUE(Get(account.get(), u"checked").Bool());
    EXPECT_FALSE(Get(account.get(), u"DeleteOnServer").Bool());
    std::u16string password = u"secret";
    // Passes a reference to the local string, which must live until the call returns. The puts
    // further down pass plain values, so both forms are accepted.
    ASSERT_TRUE(host::PutProperty(account.get(), u"Password", Variant::ByRef(&password)));
    ASSERT_TRUE(host::PutProperty(account.get(), u"checked", Variant(false)));
    // Read from the store directly, which shows that the object changes the store's own account
    // and not a copy.
    EXPECT_EQ((*store_->Accounts()->Item(1))->Password(), u"secret");
    EXPECT_EQ(Get(accounts_.get(), u"CheckedItems").I2(), 0);
    // 256 characters are one more than a field of the accounts file can hold, its length being a
    // single byte.
    host::Status tooLong =
        host::PutProperty(account.get(), u"UserName", Variant(std::u16string(256, u'u')));
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error().number, host::kErrInvalidPropertyValue);
    // Only one account exists, so number 2 is out of range and gives the invalid-call number.
    host::Result<Variant> missing =
        host::GetProperty(accounts_.get(), u"Item", {Variant(int16_t{2})});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().number, host::kErrInvalidCall);
    ASSERT_TRUE(host::CallMethod(accounts_.get(), u"Remove", {Variant(int16_t{1})}));
    EXPECT_EQ(Get(accounts_.get(), u"Count").I2(), 0);
}

}  // namespace
}  // namespace postdesk
