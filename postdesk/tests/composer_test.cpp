// The composer: base64 lines checked against OpenSSL's encoder for the
// sizes around a group and a line, quoted-printable lines (encoded bytes,
// soft breaks that never split an "=XX", blanks at line ends), the whole
// message with its headers and parts, and the failures that must leave the
// Outbox and "Output.tmp" alone.
#include "postdesk/mail/composer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/text.h"
#include "postdesk/tests/store_fixture.h"

namespace postdesk {
namespace {

using platform::Utf8ToUtf16;

// Splits at CR LF and drops the line ends, so "a\r\n\r\n" gives "a" and "". An empty text gives no
// lines at all, and text after the last CR LF fails the test.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        size_t end = text.find("\r\n");
        EXPECT_NE(end, std::string_view::npos) << "every line ends with CR LF";
        if (end == std::string_view::npos) end = text.size() - 2;
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 2);
    }
    return lines;
}

// OpenSSL's base64 of the bytes, 57 bytes (76 characters) a line.
std::vector<std::string> ReferenceBase64(std::string_view bytes) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < bytes.size(); i += 57) {
        // The last line takes what is left: 58 bytes make one line of 57 bytes and one of a single
        // byte.
        size_t n = std::min<size_t>(57, bytes.size() - i);
        // Each group of three bytes, full or not, becomes four characters, and EVP_EncodeBlock
        // adds a NUL. For 57 bytes that is 4 * 19 + 1 = 77.
        std::string line(4 * ((n + 2) / 3) + 1, '\0');
        int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(line.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data() + i),
                                      static_cast<int>(n));
        // The returned length leaves out the NUL, so this cuts the 77 characters back to 76.
        line.resize(size_t(written));
        lines.push_back(line);
    }
    return lines;
}

// The parameter is the size of the file in bytes.
class Base64SizeTest : public WorkDirectoryTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(Base64SizeTest, LinesAreOpenSslsIn76CharacterLines) {
    std::string bytes;
    // 151 is odd, so the low byte takes all 256 values before it repeats. The sequence starts 7,
    // 158, 53, which keeps neighbouring bytes different and would show groups taken out of order.
    for (size_t i = 0; i < GetParam(); ++i) bytes += static_cast<char>((i * 151 + 7) & 0xFF);
    WriteFile("file.bin", bytes);
    // Text already in the output must survive, so the encoder's own lines start at offset 4.
    std::string out = "kept";
    ASSERT_TRUE(EncodeFileBase64(Utf8ToUtf16(Path("file.bin")), out));
    ASSERT_EQ(out.substr(0, 4), "kept") << "appends";
    std::vector<std::string> lines = Lines(std::string_view(out).substr(4));
    EXPECT_EQ(lines, ReferenceBase64(bytes));
    for (const std::string& line : lines) EXPECT_LE(line.size(), 76u);
}

// 0 gives no lines, and 1 to 5 cover each kind of padding. 56 to 58 lie around one full line, 114
// and 115 around two. 32767 is the largest count a signed 16-bit integer holds.
INSTANTIATE_TEST_SUITE_P(Sizes, Base64SizeTest,
                         ::testing::Values(0, 1, 2, 3, 4, 5, 56, 57, 58, 114, 115, 32767));

// One byte more than the largest size accepted above. The call must fail before it has appended
// anything, so the output stays empty.
TEST_F(WorkDirectoryTest, Base64RefusesFilesItsCountCannotHold) {
    WriteFile("big.bin", std::string(32768, 'x'));
    std::string out;
    host::Status s = EncodeFileBase64(Utf8ToUtf16(Path("big.bin")), out);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().number, 2);
    EXPECT_EQ(s.error().description, u"Sub MailCreator.EncodeFileBase64 failed: Overflow");
    EXPECT_EQ(out, "");
}

TEST(Base64Encode, TakesSixBitsAtATimeFromTheAlphabet) {
    auto four = [](uint8_t a, uint8_t b, uint8_t c) {
        // The array holds four characters and no NUL, so the string has to be given its length.
        std::array<char, 4> f = Base64Encode(a, b, c);
        return std::string(f.data(), 4);
    };
    EXPECT_EQ(four('f', 'o', 'o'), "Zm9v");
    EXPECT_EQ(four(0, 0, 0), "AAAA");
    EXPECT_EQ(four(0xFF, 0xFF, 0xFF), "////");
    // 0xFB 0xEF 0xBE in bits is 111110 four times over. That is 62, the "+" of the alphabet; 63 is
    // "/" and 0 is "A".
    EXPECT_EQ(four(0xFB, 0xEF, 0xBE), "++++");
}

// The name becomes part of the test's name, so it must be unique in the list and made of letters,
// digits or underscores.
struct QpCase {
    const char* name;
    std::string text;      // the file, Windows-1252 bytes
    std::string expected;  // its lines, CR LF after each
};

class QuotedPrintableTest : public ::testing::TestWithParam<QpCase> {};

TEST_P(QuotedPrintableTest, EncodesAsExpected) {
    std::string out;
    QuotedPrintableLines(GetParam().text, out);
    EXPECT_EQ(out, GetParam().expected);
    // The limit of 76 counts the "=" of a soft break but not the CR LF.
    for (const std::string& line : Lines(out)) EXPECT_LE(line.size(), 76u) << line;
}

std::string Repeat(char c, size_t n) {
    return std::string(n, c);
}

// A line that goes on must leave room for its "=". 200 characters therefore split into 75, 75 and
// 50, while exactly 76 at the end of a line need no break. After 73 characters "=E9" would reach
// 76 and leave no room, so the cut comes before it; after 72 it reaches 75 and the "=" still fits.
// Of several blanks at a line's end only the last is encoded: "three" and two blanks become "three
// =20".
INSTANTIATE_TEST_SUITE_P(
    Lines, QuotedPrintableTest,
    ::testing::Values(
        QpCase{"EqualsAndHighBytes", "a=b\xE9", "a=3Db=E9\r\n"},
        QpCase{"TabsAndBlanksInsideKept", "a\tb c", "a\tb c\r\n"},
        QpCase{"BlankAndTabAtTheEnd", "one \r\ntwo\t\r\nthree  ",
               "one=20\r\ntwo=09\r\nthree =20\r\n"},
        QpCase{"LineBreaksOfEveryKind", "a\r\nb\rc\nd\r\n\r\ne", "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"},
        QpCase{"EmptyFile", "", ""},
        QpCase{"Exactly76Stays", Repeat('x', 76), Repeat('x', 76) + "\r\n"},
        QpCase{"LongLineGetsSoftBreaks", Repeat('x', 200),
               Repeat('x', 75) + "=\r\n" + Repeat('x', 75) + "=\r\n" + Repeat('x', 50) + "\r\n"},
        QpCase{"CutNeverSplitsAnEncodedByte", Repeat('x', 73) + "\xE9\xE9" + "yz",
               Repeat('x', 73) + "=\r\n=E9=E9yz\r\n"},
        QpCase{"CutBeforeTheEqualsOfAnEncodedByte",
               Repeat('x', 74) + "==", Repeat('x', 74) + "=\r\n=3D=3D\r\n"},
        QpCase{"EncodedBytesThatFitExactly", Repeat('x', 72) + "\xE9\xE9" + "yz",
               Repeat('x', 72) + "=E9=\r\n=E9yz\r\n"},
        QpCase{"TrailingBlankAfterACut", Repeat('x', 80) + " ",
               Repeat('x', 75) + "=\r\n" + Repeat('x', 5) + "=20\r\n"}),
    [](const ::testing::TestParamInfo<QpCase>& info) { return info.param.name; });

// Starts each test with one account in the store and a composer whose fields are filled in, so
// that a test changes only what it is about.
class ComposeTest : public LoadedStoreTest {
  protected:
    void SetUp() override {
        // A fatal failure in the base SetUp only returns from that function. The macro stops this
        // one too, before it uses a store that may not be there.
        ASSERT_NO_FATAL_FAILURE(LoadedStoreTest::SetUp());
        std::shared_ptr<Account> account = *store_->Accounts()->Add();
        ASSERT_TRUE(account->SetText(AccountText::AccountName, u"Work"));
        ASSERT_TRUE(account->SetText(AccountText::FriendlyName, u"Zoë Quill"));
        ASSERT_TRUE(account->SetText(AccountText::EmailAdress, u"zoe@example.org"));
        // Accounts are numbered from 1, so this is the account just added.
        creator_.SetAccountIndex(1);
        creator_.SetRecipient(u"Ann <ann@example.org>, bob@example.org");
        creator_.SetSubject(u"Plans");
        creator_.SetBody(u"Hello\r\nthere");
    }

    // Reads the stored messages back through the table of folder 2, the Outbox. Positions run from
    // 1 to Count; each is first turned into an id, and the record is looked up by that id.
    std::vector<MailRecord> Outbox() {
        std::shared_ptr<MailTable> table = *FolderAt(2)->Table();
        std::vector<MailRecord> records;
        for (int64_t i = 1; i <= *table->Count(); ++i)
            records.push_back(**table->Find(*table->IdAt(i)));
        return records;
    }
    // Gives the text between the quotes. A message without a boundary is recorded as a failure and
    // gives "", so the caller can carry on.
    static std::string BoundaryOf(const std::string& text) {
        std::smatch m;
        EXPECT_TRUE(std::regex_search(text, m, std::regex("boundary=\"([^\"]*)\"")));
        return m.size() > 1 ? m[1].str() : "";
    }

    MailCreator creator_;
};

TEST_F(ComposeTest, WritesTheMessageAndFilesItInTheOutbox) {
    WriteFile("data.bin", "foob");
    WriteFile("notes.txt", "a=b\xE9\r\n\tindented\r\n");
    WriteFile("plain.txt", "first\r\n.second");
    // The last argument selects the encoding. The expected text below shows 1 as base64, 2 as
    // quoted-printable and 5 as unencoded text marked 7bit.
    creator_.AddAttachment(Utf8ToUtf16(Path("data.bin")), 1);
    // This path is joined with a backslash, yet the part's header must still show the bare file
    // name.
    creator_.AddAttachment(Utf8ToUtf16(dir_) + u"\\notes.txt", 2);
    creator_.AddAttachment(Utf8ToUtf16(Path("plain.txt")), 5);
    host::Result<std::u16string> stored = creator_.Compose(store_.get());
    ASSERT_TRUE(stored) << platform::Utf16ToUtf8(stored.error().description);

    std::string text = ReadFile("Output.tmp");
    // The file holds ANSI bytes and the result is UTF-16, so one has to be converted before they
    // can be compared.
    EXPECT_EQ(platform::AnsiToUtf16(text), *stored);
    std::string b = BoundaryOf(text);
    // The dashes at both ends belong to the boundary itself. A separator line puts two more in
    // front, and the closing line adds another two at its end.
    EXPECT_TRUE(std::regex_match(b, std::regex(R"(--Boundary\.\d{1,7}\.\d{1,7}--)"))) << b;
    // The "ë" of the account's name is the single byte EB. "foob" is four bytes, hence one full
    // group and a padded one: "Zm9v" and "Yg==". The body and plain.txt lack a final CR LF and are
    // given one, while notes.txt already has its own and gets no second. The dot that starts
    // ".second" is not doubled at this stage.
    const std::string expected =
        "From: Zo\xEB Quill <zoe@example.org>\r\n"
        "To: Ann <ann@example.org>, bob@example.org\r\n"
        "Subject: Plans\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"" +
        b +
        "\"\r\n"
        "\r\n"
        "--" +
        b +
        "\r\n"
        "\r\n"
        "Hello\r\nthere\r\n"
        "\r\n"
        "--" +
        b +
        "\r\n"
        "Content-Type: application/octet-stream; name=\"data.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "\r\n"
        "Zm9vYg==\r\n"
        "\r\n"
        "--" +
        b +
        "\r\n"
        "Content-Type: text/plain; name=\"notes.txt\"\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n"
        "\r\n"
        "a=3Db=E9\r\n\tindented\r\n"
        "\r\n"
        "--" +
        b +
        "\r\n"
        "Content-Type: text/plain; name=\"plain.txt\"\r\n"
        "Content-Transfer-Encoding: 7bit\r\n"
        "\r\n"
        "first\r\n.second\r\n"
        "\r\n"
        "--" +
        b + "--\r\n";
    EXPECT_EQ(text, expected);

    std::vector<MailRecord> outbox = Outbox();
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0].account, u"Work");
    EXPECT_EQ(outbox[0].text, *stored);
    EXPECT_EQ(creator_.Attachments().size(), 3u) << "the fields stay";
}

// Without a friendly name the From line holds the address alone, with no angle brackets. Composing
// twice without a Reset works because the fields stay, and each call files its own message.
TEST_F(ComposeTest, BareAddressNoAttachmentsAndASecondComposeWithAnotherBoundary) {
    ASSERT_TRUE((*store_->Accounts()->Item(1))->SetText(AccountText::FriendlyName, u""));
    ASSERT_TRUE(creator_.Compose(store_.get()));
    ASSERT_TRUE(creator_.Compose(store_.get()));
    std::vector<MailRecord> outbox = Outbox();
    ASSERT_EQ(outbox.size(), 2u);
    std::string first = platform::Utf16ToAnsi(outbox[0].text);
    std::string b = BoundaryOf(first);
    EXPECT_EQ(first.substr(0, first.find("\r\n")), "From: zoe@example.org");
    // With no attachments the closing boundary comes straight after the body and its blank line.
    EXPECT_TRUE(first.ends_with("Hello\r\nthere\r\n\r\n--" + b + "--\r\n")) << first;
    EXPECT_NE(BoundaryOf(platform::Utf16ToAnsi(outbox[1].text)), b);
}

struct ComposeFailure {
    const char* name;
    int16_t accountIndex;
    std::string attachment;  // relative to the work directory; empty: none
    int16_t encoding;
    std::u16string description;
};

class ComposeFailureTest : public ComposeTest,
                           public ::testing::WithParamInterface<ComposeFailure> {};

// "Output.tmp" is given known content first, so that a failure that had already emptied or
// rewritten the file would show.
TEST_P(ComposeFailureTest, AppendsNothingAndLeavesOutputAlone) {
    const ComposeFailure& c = GetParam();
    WriteFile("Output.tmp", "earlier");
    creator_.SetAccountIndex(c.accountIndex);
    if (!c.attachment.empty()) creator_.AddAttachment(Utf8ToUtf16(Path(c.attachment)), c.encoding);
    host::Result<std::u16string> stored = creator_.Compose(store_.get());
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().number, 2);
    EXPECT_EQ(stored.error().description, c.description);
    EXPECT_TRUE(Outbox().empty());
    EXPECT_EQ(ReadFile("Output.tmp"), "earlier");
}

// The store has one account, so the indexes 0 and 2 lie just outside the list on either side. A
// failure while reading an attachment carries two prefixes, the inner routine's inside that of
// Compose. "." names the work directory itself, which exists but cannot be read as a file; code 7
// takes the plain text path.
INSTANTIATE_TEST_SUITE_P(
    Failures, ComposeFailureTest,
    ::testing::Values(
        ComposeFailure{"NoAccount", 0, "", 0,
                       u"Sub MailCreator.Compose failed: Invalid procedure call or argument"},
        ComposeFailure{"AccountBeyondTheList", 2, "", 0,
                       u"Sub MailCreator.Compose failed: Invalid procedure call or argument"},
        ComposeFailure{"MissingBase64File", 1, "missing.bin", 1,
                       u"Sub MailCreator.Compose failed: Sub MailCreator.EncodeFileBase64 "
                       u"failed: File not found"},
        ComposeFailure{"MissingQuotedPrintableFile", 1, "missing.txt", 2,
                       u"Sub MailCreator.Compose failed: Sub "
                       u"MailCreator.EncodeFileQuotedPrintable failed: File not found"},
        ComposeFailure{"FolderAsTextFile", 1, ".", 7,
                       u"Sub MailCreator.Compose failed: Sub MailCreator.ReadFilePlainText "
                       u"failed: Path/File access error"}),
    [](const ::testing::TestParamInfo<ComposeFailure>& info) { return info.param.name; });

TEST_F(ComposeTest, WithoutAStoreFailsAndResetClearsEverything) {
    host::Result<std::u16string> stored = creator_.Compose(nullptr);
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().description,
              u"Sub MailCreator.Compose failed: Object variable or With block variable not set");
    // The fixture sets every other field but adds no attachment. One is added here so that Reset
    // has something to clear in each of them.
    creator_.AddAttachment(u"x", 1);
    creator_.Reset();
    EXPECT_EQ(creator_.AccountIndex(), 0);
    EXPECT_EQ(creator_.Body(), u"");
    EXPECT_EQ(creator_.Recipient(), u"");
    EXPECT_EQ(creator_.Subject(), u"");
    EXPECT_TRUE(creator_.Attachments().empty());
}

}  // namespace
}  // namespace postdesk
