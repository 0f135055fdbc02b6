/*
 * Builds a message in one byte string and hands it on only when it is whole. Compose takes the
 * sender from the store's account, writes headers and body, then lets AppendAttachment add each
 * file through one of three encoders that share the same signature. Each encoder reads its whole
 * file before it touches the output, so a failed read adds no content. The finished text goes
 * first to the work file and then to the Outbox, and an error on the way gets the prefix of each
 * member it passes through.
 */
#include "postdesk/mail/composer.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "postdesk/mail/text_lines.h"
#include "postdesk/mail/transfer.h"
#include "postdesk/store/work_files.h"
#include "postdesk/trap.h"

namespace postdesk {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHex[] = "0123456789ABCDEF";
constexpr size_t kMaxLine = 76;

// Both the reading of an attachment and the lookup of its name go through this conversion, so they
// refer to the same file.
std::string NativeOf(std::u16string_view path) {
    return platform::NativePath(platform::Utf16ToUtf8(path));
}

host::Result<std::string> ReadAttachment(std::u16string_view path) {
    return ReadFileBytes(NativeOf(path));
}

void AppendLine(std::string& out, std::string_view line) {
    out += line;
    out += "\r\n";
}

// One line of text encoded, then cut into lines of at most 76 characters.
void QuotedPrintableLine(std::string_view line, std::string& out) {
    std::string encoded;
    encoded.reserve(line.size() * 3);
    for (size_t i = 0; i < line.size(); ++i) {
        // Unsigned, because a plain char may be negative: the test for bytes above 127 and the
        // shift for the hex digits need 0 to 255. Byte 0xE9 becomes "=E9".
        unsigned char c = static_cast<unsigned char>(line[i]);
        // Only the last character of the text line counts here. A blank that lands before a soft
        // break is followed by "=", so it never ends a line.
        bool trailingBlank = i + 1 == line.size() && (c == ' ' || c == '\t');
        if (c > 127 || c == '=' || trailingBlank) {
            encoded += '=';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        } else {
            encoded += static_cast<char>(c);
        }
    }
    // Soft breaks: 75 characters and a "=", moved in front of an "=XX" the
    // cut would split. An "=" in the encoded text always starts an "=XX".
    size_t start = 0;
    // A rest of exactly 76 characters needs no break and leaves the loop. Each turn moves on by at
    // least 73 characters, so the loop ends.
    while (encoded.size() - start > kMaxLine) {
        size_t cut = start + kMaxLine - 1;
        // With start at 0, cut is 75. An "=" at index 74 moves the cut to 74, one at index 73
        // moves it to 73; the escape then opens the next line whole.
        if (encoded[cut - 1] == '=')
            cut -= 1;
        else if (encoded[cut - 2] == '=')
            cut -= 2;
        out.append(encoded, start, cut - start);
        out += "=\r\n";
        start = cut;
    }
    AppendLine(out, std::string_view(encoded).substr(start));
}

// "--Boundary" and two pseudo-random fractions, each "." and up to seven
// digits, then "--".
std::string NewBoundary() {
    std::mt19937 random(static_cast<uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<uint32_t> digits(0, 9999999);
    std::string boundary = "--Boundary";
    for (int i = 0; i < 2; ++i) {
        char number[16];
        // Padding to seven digits keeps the value a fraction: 1200 gives ".0001200", then ".00012"
        // once the trailing zeros are gone. The size test keeps one digit, so 0 gives ".0".
        std::snprintf(number, sizeof number, ".%07u", digits(random));
        std::string_view fraction(number);
        while (fraction.size() > 2 && fraction.back() == '0') fraction.remove_suffix(1);
        boundary += fraction;
    }
    return boundary + "--";
}

std::string Ansi(std::u16string_view text) {
    return platform::Utf16ToAnsi(text);
}

// The part's file name, quoted: the name without its folder, empty when
// the file does not exist.
std::string QuotedName(std::u16string_view path) {
    // A missing file gives an empty name here rather than an error; the encoder that reads the
    // file afterwards reports it.
    std::string native = NativeOf(path);
    std::string name = platform::FileExists(native) ? platform::FileNamePart(native) : "";
    return "\"" + Ansi(platform::Utf8ToUtf16(name)) + "\"";
}

// Writes the part's headers before reading the file, so on failure `out` already holds them.
// Compose then drops the whole text, and another caller would have to do the same.
host::Status AppendAttachment(const MailCreator::Attachment& attachment, std::string& out) {
    struct Form {
        const char* type;
        const char* encoding;
        host::Status (*append)(std::u16string_view path, std::string& out);
    };
    // An encoding other than the two named constants is not an error; it selects the 7bit form.
    Form form = attachment.encoding == kEncodingBase64
                    ? Form{"application/octet-stream", "base64", EncodeFileBase64}
                : attachment.encoding == kEncodingQuotedPrintable
                    ? Form{"text/plain", "quoted-printable", EncodeFileQuotedPrintable}
                    : Form{"text/plain", "7bit", ReadFilePlainText};
    AppendLine(out,
               std::string("Content-Type: ") + form.type + "; name=" + QuotedName(attachment.path));
    AppendLine(out, std::string("Content-Transfer-Encoding: ") + form.encoding);
    // The empty line ends the part's headers; without it the content would be read as more of
    // them.
    out += "\r\n";
    return form.append(attachment.path, out);
}

}  // namespace

// Regroups 24 bits into four 6-bit indexes into the alphabet. The bytes 77, 97, 110 give 19, 22,
// 5, 46, which is "TWFu".
std::array<char, 4> Base64Encode(uint8_t b1, uint8_t b2, uint8_t b3) {
    return {kAlphabet[b1 >> 2], kAlphabet[((b1 & 3) << 4) | (b2 >> 4)],
            kAlphabet[((b2 & 15) << 2) | (b3 >> 6)], kAlphabet[b3 & 63]};
}

host::Status Base64Lines(std::string_view bytes, std::string& out) {
    // Checked before anything is appended, which keeps `out` unchanged on overflow.
    if (bytes.size() > kMaxBase64FileSize) return host::RuntimeError(host::kErrOverflow);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t whole = bytes.size() / 3 * 3;
    // 57 bytes make one line of 76 characters and CR LF, 78 in all; the extra 80 leave room for a
    // shorter last line.
    out.reserve(out.size() + bytes.size() / 57 * 78 + 80);
    size_t lineLength = 0;
    for (size_t i = 0; i < whole; i += 3) {
        std::array<char, 4> four = Base64Encode(b[i], b[i + 1], b[i + 2]);
        out.append(four.data(), 4);
        lineLength += 4;
        // True once 19 groups are in the line (76 > 72), after 57 bytes. After 18 groups the count
        // is 72 and one more group still fits.
        if (lineLength > kMaxLine - 4) {
            out += "\r\n";
            lineLength = 0;
        }
    }
    // One or two bytes left over are filled up with zeros, and "=" replaces the characters that
    // carry no data. One byte 77 gives "TQ==", two bytes give three characters and one "=".
    if (size_t rest = bytes.size() - whole; rest > 0) {
        std::array<char, 4> four = Base64Encode(b[whole], rest == 2 ? b[whole + 1] : 0, 0);
        out.append(four.data(), rest + 1);
        out.append(3 - rest, '=');
        lineLength += 4;
    }
    // A line filled exactly was already ended in the loop, so 57 bytes, or none, add no empty line
    // here.
    if (lineLength > 0) out += "\r\n";
    return {};
}

void QuotedPrintableLines(std::string_view text, std::string& out) {
    mail::ForEachLine(text, [&](std::string_view line) { QuotedPrintableLine(line, out); });
}

host::Status EncodeFileBase64(std::u16string_view path, std::string& out) {
    static constexpr char16_t kPrefix[] = u"Sub MailCreator.EncodeFileBase64 failed: ";
    host::Result<std::string> bytes = ReadAttachment(path);
    if (!bytes) return Trapped(kPrefix, bytes.error());
    return Trap(kPrefix, Base64Lines(*bytes, out));
}

host::Status EncodeFileQuotedPrintable(std::u16string_view path, std::string& out) {
    host::Result<std::string> text = ReadAttachment(path);
    if (!text) return Trapped(u"Sub MailCreator.EncodeFileQuotedPrintable failed: ", text.error());
    QuotedPrintableLines(*text, out);
    return {};
}

host::Status ReadFilePlainText(std::u16string_view path, std::string& out) {
    host::Result<std::string> text = ReadAttachment(path);
    if (!text) return Trapped(u"Sub MailCreator.ReadFilePlainText failed: ", text.error());
    mail::ForEachLine(*text, [&](std::string_view line) { AppendLine(out, line); });
    return {};
}

void MailCreator::Reset() {
    *this = MailCreator();
}

// Accepts any encoding value and does not look at the file; both matter only when AppendAttachment
// runs.
void MailCreator::AddAttachment(std::u16string path, int16_t encoding) {
    attachments_.push_back({std::move(path), encoding});
}

host::Result<std::u16string> MailCreator::Compose(const Store* store) const {
    static constexpr char16_t kPrefix[] = u"Sub MailCreator.Compose failed: ";
    if (!store) return Trapped(kPrefix, host::RuntimeError(host::kErrObjectNotSet));
    host::Result<std::shared_ptr<Account>> found = store->Accounts()->Item(accountIndex_);
    if (!found) return Trapped(kPrefix, found.error());
    // Refers into the object `found` shares, which keeps the account alive until the function
    // returns.
    const Account& account = **found;

    // The dashes at both ends belong to the boundary itself. Delimiter lines add two more in
    // front, so they start with "----Boundary", and the closing line adds two more at the end.
    const std::string boundary = NewBoundary();
    std::string text;
    if (account.FriendlyName().empty())
        AppendLine(text, "From: " + Ansi(account.EmailAdress()));
    else
        AppendLine(text, "From: " + Ansi(account.FriendlyName()) + " <" +
                             Ansi(account.EmailAdress()) + ">");
    AppendLine(text, "To: " + Ansi(recipient_));
    AppendLine(text, "Subject: " + Ansi(subject_));
    AppendLine(text, "MIME-Version: 1.0");
    AppendLine(text, "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"");
    text += "\r\n";
    AppendLine(text, "--" + boundary);
    // An empty line directly after the delimiter gives the body part no headers of its own, which
    // MIME reads as plain text.
    text += "\r\n";
    AppendLine(text, Ansi(body_));
    text += "\r\n";
    for (const Attachment& attachment : attachments_) {
        AppendLine(text, "--" + boundary);
        if (host::Status added = AppendAttachment(attachment, text); !added)
            return Trapped(kPrefix, added.error());
        text += "\r\n";
    }
    AppendLine(text, "--" + boundary + "--");

    // Looked up before the file is written, so that a missing Outbox leaves the earlier work file
    // in place.
    host::Result<std::shared_ptr<Folder>> outbox = store->Folders()->Item(FolderList::kOutbox);
    if (!outbox) return Trapped(kPrefix, outbox.error());
    const std::string path = WorkFilePath(store->WorkDirectory(), kOutputFileName);
    if (!platform::WriteFileAtomically(path, text))
        return Trapped(kPrefix, host::RuntimeError(host::kErrPathFileAccess));
    // Decodes the finished bytes, attachments included, so the Outbox and the caller get the same
    // text that went to the file.
    std::u16string stored = platform::AnsiToUtf16(text);
    host::Result<int64_t> appended = (*outbox)->Append({account.AccountName(), stored});
    if (!appended) return Trapped(kPrefix, appended.error());
    return stored;
}

}  // namespace postdesk
