// MailCreator: builds an outgoing message as a MIME multipart text (a plain
// body and file attachments in base64, quoted-printable or unchanged 7-bit
// text) and files it in the Outbox, folder 2 of the store.
//
// The message, every line ended by CR LF, Windows-1252 one byte a character:
//
//   From: FriendlyName <EmailAdress>      (or "From: EmailAdress")
//   To: Recipient
//   Subject: Subject
//   MIME-Version: 1.0
//   Content-Type: multipart/mixed; boundary="B"
//                                          B is "--Boundary.ddd.ddd--", two
//   --B                                    random fractions without their 0
//
//   Body
//
//   --B                                    for each attachment in order:
//   Content-Type: ...; name="file.ext"     application/octet-stream for
//   Content-Transfer-Encoding: ...         base64 (1), text/plain otherwise
//                                          quoted-printable (2), 7bit (other)
//   the content lines
//
//   --B--
//
// Base64 lines hold 76 characters. Quoted-printable encodes "=" and every
// byte above 127 as "=XX"; a line's last character, when a blank or a tab,
// as "=20" or "=09"; a line that would then be longer than 76 characters
// is cut into lines of at most 76 with a "=" at the end of every line but
// the last (never inside an "=XX"). Text lines of an attachment end at
// CR LF, a lone CR or a lone LF.
//
// Failures are error 2 with the member's prefix in front of the trapped
// description ("Sub MailCreator.Compose failed: Sub
// MailCreator.EncodeFileBase64 failed: File not found"). Call from one
// thread, the store's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/errors.h"
#include "postdesk/store/store.h"

namespace postdesk {

inline constexpr int16_t kEncodingBase64 = 1;
inline constexpr int16_t kEncodingQuotedPrintable = 2;
// The largest attachment base64 takes: its byte count is 16-bit.
inline constexpr size_t kMaxBase64FileSize = 32767;

// The four base64 characters of three bytes.
std::array<char, 4> Base64Encode(uint8_t b1, uint8_t b2, uint8_t b3);

// Each appends one attachment's content lines to `out`, CR LF after each.
// Errors: 53 for a missing file, 75 for one that cannot be read; base64
// also 6 (overflow) for a file above kMaxBase64FileSize bytes. `out` is
// unchanged on failure.
host::Status EncodeFileBase64(std::u16string_view path, std::string& out);
host::Status EncodeFileQuotedPrintable(std::u16string_view path, std::string& out);
host::Status ReadFilePlainText(std::u16string_view path, std::string& out);

// The content lines of bytes already read (no prefix on failure).
host::Status Base64Lines(std::string_view bytes, std::string& out);
void QuotedPrintableLines(std::string_view text, std::string& out);

class MailCreator {
  public:
    struct Attachment {
        std::u16string path;
        int16_t encoding;
    };

    int16_t AccountIndex() const { return accountIndex_; }
    void SetAccountIndex(int16_t index) { accountIndex_ = index; }
    const std::u16string& Body() const { return body_; }
    void SetBody(std::u16string text) { body_ = std::move(text); }
    const std::u16string& Recipient() const { return recipient_; }
    void SetRecipient(std::u16string text) { recipient_ = std::move(text); }
    const std::u16string& Subject() const { return subject_; }
    void SetSubject(std::u16string text) { subject_ = std::move(text); }
    const std::vector<Attachment>& Attachments() const { return attachments_; }

    // Back to the state at creation: no fields, no attachments.
    void Reset();
    // Lists a file to attach; it is read only by Compose.
    void AddAttachment(std::u16string path, int16_t encoding);

    // Writes the message to "Output.tmp" in the store's work directory
    // (replacing it whole) and appends it to the Outbox with the account's
    // AccountName; returns the text stored. The fields stay as they are.
    // Fails, appending nothing and leaving "Output.tmp" as it was, with 91
    // when there is no store (the control was not started), 5 for an
    // AccountIndex outside 1..Accounts.Count, an attachment's error, or the
    // Outbox's.
    host::Result<std::u16string> Compose(const Store* store) const;

  private:
    int16_t accountIndex_ = 0;
    std::u16string body_, recipient_, subject_;
    std::vector<Attachment> attachments_;
};

}  // namespace postdesk
