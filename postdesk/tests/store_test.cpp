// The local store: the accounts file byte for byte, the folder list and its
// files, messages and their fields.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/atomic_file.h"
#include "postdesk/store/store.h"
#include "store_fixture.h"

namespace postdesk {
namespace {

using namespace std::string_literals;

// Unlike LoadedStoreTest, SetUp here opens no store. Each test calls Started() when it is ready,
// and a second call stands for a restart of the program.
class StoreTest : public WorkDirectoryTest {
  protected:
    // A second call destroys the previous store before the new one loads, so a reference returned
    // earlier must not be used after it.
    Store& Started() {
        store_ = std::make_unique<Store>(workDir_);
        EXPECT_TRUE(store_->Load());
        return *store_;
    }
    std::shared_ptr<Folder> FolderAt(int16_t index) { return *store_->Folders()->Item(index); }
    // The assertion leaves only this helper when it fails; the failure is recorded, but the
    // calling test runs on.
    void Append(int16_t folder, std::u16string account, std::u16string text) {
        ASSERT_TRUE(FolderAt(folder)->Append(MailRecord{std::move(account), std::move(text)}));
    }

    std::unique_ptr<Store> store_;
};

// The file of a first start: magic, no accounts, the three standard folders.
const std::string kFirstStart =
    "PKSF\0\0\3\0"s
    "\5Inbox"
    "\6Outbox"
    "\12Sent mails";

// In kFirstStart the four magic bytes are followed by two counts of two bytes each, low byte
// first: no accounts and three folders. Each name follows its length byte; "\12" is octal for the
// ten characters of "Sent mails". The `s` suffix keeps the zero bytes, at which a plain literal
// would end.
TEST_F(StoreTest, FirstStartMakesTheStandardFoldersAndSavesThem) {
    Store& store = Started();
    EXPECT_EQ(store.Accounts()->Count(), 0);
    ASSERT_EQ(store.Folders()->Count(), 3);
    EXPECT_EQ(FolderAt(1)->Foldername(), u"Inbox");
    EXPECT_EQ(FolderAt(2)->Foldername(), u"Outbox");
    EXPECT_EQ(FolderAt(3)->Foldername(), u"Sent mails");
    // The folder files are there after loading, before Save is called.
    for (const char* file : {"Inbox.pkf", "Outbox.pkf", "Sent mails.pkf"})
        EXPECT_TRUE(Exists(file)) << file;
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadFile("PostDesk.pks"), kFirstStart);
}

TEST_F(StoreTest, AccountsSaveByteForByteAndLoadBack) {
    Store& store = Started();
    std::shared_ptr<Account> first = *store.Accounts()->Add();
    ASSERT_TRUE(first->SetText(AccountText::AccountName, u"home"));
    ASSERT_TRUE(first->SetText(AccountText::FriendlyName, u"Zoë"));
    ASSERT_TRUE(first->SetText(AccountText::Password, u"pw"));
    std::shared_ptr<Account> second = *store.Accounts()->Add();
    second->SetChecked(false);
    second->SetDeleteOnServer(true);
    ASSERT_TRUE(store.Save());

    // Each account is seven texts, every one behind a length byte, and then one byte for its
    // marks. The first has a name, a friendly name, four empty texts, the password and 1 for
    // checked. The second has seven empty texts and 2, for unchecked but deleting on the server.
    // "Zoë" takes three bytes because ë is the single byte EB in Windows-1252.
    const std::string expected =
        "PKSF\2\0"s
        "\4home"
        "\3Zo\xEB"
        "\0\0\0\0"s
        "\2pw"
        "\1"
        "\0\0\0\0\0\0\0"s
        "\2"
        "\3\0"s
        "\5Inbox"
        "\6Outbox"
        "\12Sent mails";
    EXPECT_EQ(ReadFile("PostDesk.pks"), expected);
    struct stat st {};
    ASSERT_EQ(::stat(Path("PostDesk.pks").c_str(), &st), 0);
    // The accounts file contains passwords, so only its owner may read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Replaces the first store: `store` is no longer valid from here on, and what is compared
    // below was read back from the file.
    Store& again = Started();
    ASSERT_EQ(again.Accounts()->Count(), 2);
    std::shared_ptr<Account> a = *again.Accounts()->Item(1);
    std::shared_ptr<Account> b = *again.Accounts()->Item(2);
    EXPECT_EQ(a->AccountName(), u"home");
    EXPECT_EQ(a->FriendlyName(), u"Zoë");
    EXPECT_EQ(a->Password(), u"pw");
    EXPECT_TRUE(a->checked());
    EXPECT_FALSE(a->DeleteOnServer());
    EXPECT_FALSE(b->checked());
    EXPECT_TRUE(b->DeleteOnServer());
    EXPECT_EQ(again.Accounts()->CheckedItems(), 1);
}

TEST_F(StoreTest, AFieldLongerThanItsLengthByteIsRefused) {
    Store& store = Started();
    std::shared_ptr<Account> account = *store.Accounts()->Add();
    // 255 is the largest value one length byte can hold, so this text just fits and the next, one
    // longer, does not.
    ASSERT_TRUE(account->SetText(AccountText::UserName, std::u16string(255, u'u')));
    host::Status tooLong = account->SetText(AccountText::UserName, std::u16string(256, u'u'));
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error().number, host::kErrInvalidPropertyValue);
    // The refused text leaves the previous one in place.
    EXPECT_EQ(account->UserName(), std::u16string(255, u'u'));
}

struct DamagedCase {
    const char* name;
    std::string bytes;
    int32_t number;
    std::u16string description;
    // How many accounts the list holds after the failed Load. An account cut off in the middle
    // counts too: in EndsInAccount the second one's name claims three letters where two are left,
    // and the result is 2. In BytesAfterTheFolders the count of one leaves the second account's
    // first two zeros to be read as "no folders", and the bytes behind them cause the error.
    int accountsRead;
};
void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedAccountsFile : public WorkDirectoryTest,
                            public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedAccountsFile, FailsKeepsWhatWasReadAndIsNotOverwritten) {
    // Written before any store exists, which is why the fixture is the plain work directory
    // without a loaded store.
    WriteFile("PostDesk.pks", GetParam().bytes);
    Store store(workDir_);
    host::Status loaded = store.Load();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().number, GetParam().number);
    EXPECT_EQ(loaded.error().description, GetParam().description);
    // Load fails, but the store stays usable with the accounts it had read up to that point.
    EXPECT_EQ(store.Accounts()->Count(), GetParam().accountsRead);

    // Saving is allowed after a failed load, but the unreadable bytes must survive it, so they are
    // kept under a second name.
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadFile("PostDesk.pks.damaged"), GetParam().bytes);
    // A second damaged start keeps the first copy too.
    WriteFile("PostDesk.pks", GetParam().bytes);
    Store next(workDir_);
    ASSERT_FALSE(next.Load());
    ASSERT_TRUE(next.Save());
    EXPECT_EQ(ReadFile("PostDesk.pks.damaged"), GetParam().bytes);
    // The name ".damaged" is taken by the first copy, so the second start's bytes go to
    // ".damaged2".
    EXPECT_EQ(ReadFile("PostDesk.pks.damaged2"), GetParam().bytes);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, DamagedAccountsFile, ::testing::Values(
    DamagedCase{"WrongMagic", "PKSX\0\0\0\0"s, 321, u"file error", 0},
    DamagedCase{"Empty", "", 321, u"file error", 0},
    DamagedCase{"EndsInCount", "PKSF\1"s, 62, u"Input past end of file", 0},
    DamagedCase{"EndsInAccount", "PKSF\2\0\0\0\0\0\0\0\0\1\3ab"s, 62,
                u"Input past end of file", 2},
    DamagedCase{"EndsBeforeFolders", "PKSF\1\0\0\0\0\0\0\0\0\1"s, 62,
                u"Input past end of file", 1},
    // A count of one before two accounts, and no folders.
    DamagedCase{"BytesAfterTheFolders",
                "PKSF\1\0"s "\0\0\0\0\0\0\0\1"s "\0\0\0\0\0\0\0\1"s "\0\0"s, 321,
                u"file error", 1},
    // Two folder files, which one list entry cannot both stand for.
    DamagedCase{"FolderListedTwiceInAnotherCase",
                "PKSF\0\0\5\0"s "\5Inbox\6Outbox\12Sent mails\7Archive\7ARCHIVE", 321,
                u"file error", 0},
    DamagedCase{"FolderOutsideTheWorkDirectory", "PKSF\0\0\1\0\6../evil"s, 2,
                u"Function Folders.Add failed: Bad file name or number", 0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(StoreTest, AFailedSaveLeavesTheOldFileWhole) {
    Store& store = Started();
    ASSERT_TRUE(store.Save());
    // Makes the new contents differ from the saved file, so that a partial or complete overwrite
    // would show in the comparison at the end.
    ASSERT_TRUE(store.Accounts()->Add());
    platform::testing::FailWritesAfter(5);
    host::Status saved = store.Save();
    // Lifted before the first assertion, since a failed ASSERT leaves the test at once and the
    // setting would carry over into later tests.
    platform::testing::FailWritesAfter(-1);
    ASSERT_FALSE(saved);
    EXPECT_EQ(ReadFile("PostDesk.pks"), kFirstStart);
}

TEST_F(StoreTest, FoldersAddRemoveAndNames) {
    Store& store = Started();
    std::shared_ptr<FolderList> folders = store.Folders();
    host::Result<std::shared_ptr<Folder>> dup = folders->Add(u"INBOX");
    ASSERT_TRUE(dup);
    // A name already in the list, in any case, gives success with a null pointer, so success alone
    // does not mean that there is a folder to use.
    EXPECT_EQ(*dup, nullptr);
    EXPECT_EQ(folders->Count(), 3);

    ASSERT_TRUE(folders->Add(u"Work"));
    ASSERT_TRUE(Exists("Work.pkf"));
    // Removing a standard folder reports success but changes nothing: the count stays 4 and the
    // file of Sent mails remains.
    ASSERT_TRUE(folders->Remove(3));
    EXPECT_EQ(folders->Count(), 4);
    EXPECT_TRUE(Exists("Sent mails.pkf"));
    // Work comes fourth, after the standard folders. Removing it deletes its file too, along with
    // any messages in it.
    ASSERT_TRUE(folders->Remove(4));
    EXPECT_EQ(folders->Count(), 3);
    EXPECT_FALSE(Exists("Work.pkf"));
    EXPECT_EQ(folders->Remove(4).error().description,
              u"Sub Folders.Remove failed: Invalid procedure call or argument");
    // Item gives the plain invalid-call number, while Remove puts its own prefix before the same
    // kind of failure.
    EXPECT_EQ(folders->Item(4).error().number, host::kErrInvalidCall);

    // A folder's name becomes a file name and a text in the accounts file. Refused are names with
    // either slash, "..", a name of 256 characters, which its length byte cannot count, and
    // Cyrillic letters, which Windows-1252 does not have.
    for (std::u16string bad :
         std::vector<std::u16string>{u"../x", u"a\\b", u"a/b", u"..", std::u16string(256, u'n'),
                                     u"\u041f\u0438\u0441\u044c\u043c\u0430"}) {
        host::Result<std::shared_ptr<Folder>> refused = folders->Add(bad);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().number, 2);
        EXPECT_EQ(refused.error().description,
                  u"Function Folders.Add failed: Bad file name or number");
    }
    EXPECT_EQ(folders->Count(), 3);
}

// A missing folder file comes back empty; a name with a Windows-1252
// letter comes back as the same folder.
TEST_F(StoreTest, AMissingFolderFileIsCreatedAtLoad) {
    Started();
    // The ü is saved as one Windows-1252 byte and must come back as the same name; otherwise the
    // next load would look for another file and find no message in folder 4.
    ASSERT_TRUE(store_->Folders()->Add(u"B\u00fcro"));
    Append(4, u"home", u"kept");
    ASSERT_TRUE(store_->Save());
    std::filesystem::remove(Path("Outbox.pkf"));
    // Loading finds Outbox in the list but not on disk and creates an empty folder instead of
    // failing.
    Store& again = Started();
    EXPECT_TRUE(Exists("Outbox.pkf"));
    EXPECT_EQ(*FolderAt(2)->Count(), 0);
    EXPECT_EQ(again.Folders()->Count(), 4);
    EXPECT_EQ(*(*FolderAt(4)->Mail(1))->MailContent(), u"kept");
}

TEST_F(StoreTest, RenameMovesTheFileAndRefusesToOverwrite) {
    Started();
    std::shared_ptr<Folder> work = *store_->Folders()->Add(u"Work");
    Append(4, u"home", u"one");
    // The rename moves the open folder's file. `work` stays valid, and its message is read through
    // the same object afterwards.
    ASSERT_TRUE(work->SetFoldername(u"Jobs"));
    EXPECT_EQ(work->Foldername(), u"Jobs");
    EXPECT_FALSE(Exists("Work.pkf"));
    EXPECT_EQ(*(*work->Mail(1))->MailContent(), u"one");

    host::Status clash = work->SetFoldername(u"Inbox");
    ASSERT_FALSE(clash);
    EXPECT_EQ(clash.error().description, u"Property Folder.Foldername failed: File already exists");
    // Another folder's name in another case is that folder's name too: the
    // accounts file could not hold both.
    host::Status caseClash = work->SetFoldername(u"INBOX");
    ASSERT_FALSE(caseClash);
    EXPECT_EQ(caseClash.error().description,
              u"Property Folder.Foldername failed: File already exists");
    EXPECT_FALSE(Exists("INBOX.pkf"));
    // Its own name in another case is no clash.
    ASSERT_TRUE(work->SetFoldername(u"JOBS"));
    // Set back to "Jobs", so that the checks after the next refusal have a known name to compare
    // with.
    ASSERT_TRUE(work->SetFoldername(u"Jobs"));
    host::Status outside = work->SetFoldername(u"../Jobs");
    EXPECT_EQ(outside.error().description,
              u"Property Folder.Foldername failed: Bad file name or number");
    // Still open under its name, its message and the Inbox untouched.
    EXPECT_EQ(work->Foldername(), u"Jobs");
    EXPECT_EQ(*work->Count(), 1);
    EXPECT_EQ(*FolderAt(1)->Count(), 0);
}

TEST_F(StoreTest, MailIndexBeyondCountIsNoCurrentRecord) {
    Started();
    Append(1, u"home", u"one");
    std::shared_ptr<Folder> inbox = FolderAt(1);
    // Messages are numbered from 1, so with one message 0 and -1 lie below the range and 2 lies
    // above it. All three members give the same cause behind their own prefix.
    for (int32_t index : {0, 2, -1}) {
        EXPECT_EQ(inbox->Mail(index).error().description,
                  u"Property Folder.Mail failed: No current record.");
        EXPECT_EQ(inbox->Delete(index).error().description,
                  u"Sub Folder.Delete failed: No current record.");
        EXPECT_EQ(inbox->MoveMail(index, 3).error().description,
                  u"Sub Folder.MoveMail failed: No current record.");
    }
    EXPECT_EQ(*inbox->Count(), 1);
}

TEST_F(StoreTest, MoveMailRenumbersAndADeletedMailReadsEmpty) {
    Started();
    Append(2, u"home", u"Subject: first\r\n\r\n");
    Append(2, u"work", u"Subject: second\r\n\r\n");
    std::shared_ptr<Folder> outbox = FolderAt(2);
    // Taken while "first" is message 1. The object belongs to that message and not to the
    // position, which matters after the move.
    std::shared_ptr<Mail> first = *outbox->Mail(1);
    // The message leaves the Outbox and arrives in folder 3 with its account, and the old message
    // 2 becomes message 1.
    ASSERT_TRUE(outbox->MoveMail(1, 3));
    EXPECT_EQ(*outbox->Count(), 1);
    EXPECT_EQ(*(*outbox->Mail(1))->Subject(), u"second");
    EXPECT_EQ(*(*outbox->Mail(1))->Account(), u"work");
    EXPECT_EQ(*FolderAt(3)->Count(), 1);
    EXPECT_EQ(*(*FolderAt(3)->Mail(1))->Subject(), u"first");
    EXPECT_EQ(*(*FolderAt(3)->Mail(1))->Account(), u"home");

    // The message is gone from its folder, so its fields read as empty texts without an error.
    // They do not show "second", although that is message 1 now.
    EXPECT_EQ(*first->Subject(), u"");
    EXPECT_EQ(*first->MailContent(), u"");
    EXPECT_EQ(*first->Account(), u"");
    EXPECT_EQ(*first->MailFrom(1), u"");
    EXPECT_EQ(*first->MailTo(0), u"");

    // Message 1 exists but folder 9 does not. The check must come before the message leaves the
    // Outbox, which the count below confirms.
    EXPECT_EQ(outbox->MoveMail(1, 9).error().description,
              u"Sub Folder.MoveMail failed: Invalid procedure call or argument");
    EXPECT_EQ(*outbox->Count(), 1);
}

TEST_F(StoreTest, DeletedMessagesNeverLendTheirNumberToNewOnes) {
    Started();
    Append(1, u"a", u"old");
    std::shared_ptr<Mail> old = *FolderAt(1)->Mail(1);
    ASSERT_TRUE(FolderAt(1)->Delete(1));
    Append(1, u"a", u"new");
    // By default SQLite gives a new row the highest number in use plus one, so after the last row
    // is deleted its number can come back. The old Mail object would then show "new"; it must stay
    // empty.
    EXPECT_EQ(*old->MailContent(), u"");
    EXPECT_EQ(*(*FolderAt(1)->Mail(1))->MailContent(), u"new");
}

struct RecipientsCase {
    const char* name;
    std::u16string to;
    // Chooses the form: 0 for the entries as written, 1 for bare addresses, 2 for display names,
    // with the address standing in where there is no name.
    int16_t what;
    std::vector<std::u16string> items;
    std::u16string mailTo;
};
void PrintTo(const RecipientsCase& c, std::ostream* os) {
    *os << c.name;
}

class Recipients : public StoreTest, public ::testing::WithParamInterface<RecipientsCase> {};

TEST_P(Recipients, SplitsTheToField) {
    Started();
    // The From line comes first and has an address of its own, so the split has to find the To
    // field and not merely the first address.
    Append(1, u"a", u"From: Ann <ann@x.org>\r\nTo: " + GetParam().to + u"\r\n\r\nbody");
    std::shared_ptr<Mail> mail = *FolderAt(1)->Mail(1);
    EXPECT_EQ(*mail->Recipients(GetParam().what), GetParam().items);
    EXPECT_EQ(*mail->MailTo(GetParam().what), GetParam().mailTo);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Fields, Recipients, ::testing::Values(
    RecipientsCase{"BareAddresses", u"Bob Ray <bob@y.org>, cy@z.org", 1,
                   {u"bob@y.org", u"cy@z.org"}, u"bob@y.org, cy@z.org"},
    RecipientsCase{"DisplayNames", u"Bob Ray <bob@y.org>, cy@z.org", 2,
                   {u"Bob Ray ", u"cy@z.org"}, u"Bob Ray , cy@z.org"},
    RecipientsCase{"AsWritten", u"Bob <b@y> ,c@z", 0, {u"Bob <b@y> ", u"c@z"},
                   u"Bob <b@y> ,c@z"},
    RecipientsCase{"TrailingComma", u"b@y, c@z,", 1, {u"b@y", u"c@z"}, u"b@y, c@z"},
    RecipientsCase{"EmptyField", u"", 1, {u""}, u""},
    RecipientsCase{"BlanksBetweenCommas", u"b@y, , c@z", 1, {u"b@y", u""}, u"b@y, "}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(StoreTest, MailFromAndWriteToFile) {
    Started();
    const std::u16string text = u"From: Ann Lee <ann@x.org>\r\nSubject: Caf\u00e9\r\n\r\nline";
    Append(1, u"a", text);
    std::shared_ptr<Mail> mail = *FolderAt(1)->Mail(1);
    // The same three forms as for recipients: as written, bare address, and name with the blank
    // before the "<".
    EXPECT_EQ(*mail->MailFrom(0), u"Ann Lee <ann@x.org>");
    EXPECT_EQ(*mail->MailFrom(1), u"ann@x.org");
    EXPECT_EQ(*mail->MailFrom(2), u"Ann Lee ");
    ASSERT_TRUE(mail->WriteToFile(u"Output.tmp"));
    // The file gets the message in Windows-1252, so é is the one byte E9 and not two bytes of
    // UTF-8.
    EXPECT_EQ(ReadFile("Output.tmp"), "From: Ann Lee <ann@x.org>\r\nSubject: Caf\xE9\r\n\r\nline");
}

// A relative name writes into the work directory, an absolute one where it
// points; a path through a file fails naming the path.
TEST_F(StoreTest, WriteToFileWritesWhereTheNameSays) {
    Started();
    Append(1, u"a", u"text");
    std::shared_ptr<Mail> mail = *FolderAt(1)->Mail(1);
    ASSERT_TRUE(std::filesystem::create_directory(Path("sub")));
    // Outside the test's work directory, so TearDown does not remove it; the test deletes it
    // itself after reading.
    const std::string elsewhere = ::testing::TempDir() + "postdesk-elsewhere.txt";

    // The backslash in a host's path separates directories, so the text lands in out.txt inside
    // sub.
    ASSERT_TRUE(mail->WriteToFile(u"sub\\out.txt"));
    EXPECT_EQ(ReadFile("sub/out.txt"), "text");
    ASSERT_TRUE(mail->WriteToFile(platform::Utf8ToUtf16(elsewhere)));
    std::ifstream written(elsewhere, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "text");
    std::filesystem::remove(elsewhere);

    WriteFile("plain", "x");
    // "plain" is an ordinary file, so no path can continue below it, and opening the target has to
    // fail.
    const std::string throughFile = Path("plain") + "/out.txt";
    host::Status failed = mail->WriteToFile(platform::Utf8ToUtf16(throughFile));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().description,
              u"Sub Mail.WriteToFile failed: Path/File access error: '" +
                  platform::Utf8ToUtf16(throughFile) + u"'");
}

TEST_F(StoreTest, AMailOfAClosedFolderFailsBehindBothPrefixes) {
    Started();
    std::shared_ptr<Folder> work = *store_->Folders()->Add(u"Work");
    Append(4, u"a", u"x");
    std::shared_ptr<Mail> mail = *work->Mail(1);
    // Removing the folder closes it, while the Mail object lives on through its shared pointer.
    ASSERT_TRUE(store_->Folders()->Remove(4));
    host::Result<std::u16string> account = mail->Account();
    ASSERT_FALSE(account);
    EXPECT_EQ(account.error().number, 2);
    // SeekRec, the inner step that looks for the message, fails first and adds its prefix; Account
    // then adds its own. A deleted message in an open folder reads empty instead, so the two
    // situations can be told apart.
    EXPECT_EQ(account.error().description,
              u"Property Mail.Account failed: Sub Mail.SeekRec failed: Object invalid or no "
              u"longer set.");
}

TEST_F(StoreTest, ManyMessagesKeepTheirOrder) {
    Started();
    std::vector<MailRecord> records;
    // Each message's text is its own number, so a text read back shows which message stands at
    // that position.
    for (int i = 1; i <= 2000; ++i)
        records.push_back(MailRecord{u"a", platform::Utf8ToUtf16(std::to_string(i))});
    ASSERT_TRUE((*FolderAt(1)->Table())->AppendAll(records));
    // Deleting from the middle moves the later messages down by one: 999 keeps its place, position
    // 1000 now gives "1001", and the last position, 1999, gives "2000".
    ASSERT_TRUE(FolderAt(1)->Delete(1000));
    EXPECT_EQ(*FolderAt(1)->Count(), 1999);
    EXPECT_EQ(*(*FolderAt(1)->Mail(999))->MailContent(), u"999");
    EXPECT_EQ(*(*FolderAt(1)->Mail(1000))->MailContent(), u"1001");
    EXPECT_EQ(*(*FolderAt(1)->Mail(1999))->MailContent(), u"2000");
}

TEST_F(StoreTest, AnotherConnectionsChangesAreSeen) {
    Started();
    Append(1, u"a", u"one");
    std::shared_ptr<Folder> inbox = FolderAt(1);
    // A second store on the same work directory, as another control or
    // process has it.
    Store other(workDir_);
    ASSERT_TRUE(other.Load());
    ASSERT_TRUE((*other.Folders()->Item(1))->Append(MailRecord{u"b", u"two"}));
    ASSERT_TRUE((*other.Folders()->Item(1))->Delete(1));
    // The count was 1 before the other store's append and delete too, so it cannot show that the
    // change was noticed; the text "two" on the next line does.
    EXPECT_EQ(*inbox->Count(), 1);
    EXPECT_EQ(*(*inbox->Mail(1))->MailContent(), u"two");
}

}  // namespace
}  // namespace postdesk
