// Which server ports the mail control connects to: a per-user setting per
// protocol, overridden by an environment variable, else the standard port.
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/profile.h"
#include "platform/text.h"
#include "postdesk/mail/transfer.h"

namespace postdesk {
namespace {

// The port named by `variable`, else by the setting `key`, else `standard`.
host::Result<uint16_t> PortFrom(const char* variable, std::string_view key, uint16_t standard) {
    std::string source = variable;
    const char* fromEnvironment = std::getenv(variable);
    std::string text;
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        text = fromEnvironment;
    } else {
        text = platform::GetSetting("PostDesk", "Servers", key);
        source = "the setting " + std::string(key);
    }
    if (text.empty()) return standard;
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
        return host::RuntimeError(
            host::kErrInvalidPropertyValue,
            platform::AnsiToUtf16("Invalid port \"" + text + "\" in " + source));
    return static_cast<uint16_t>(value);
}

}  // namespace

host::Result<MailPorts> ResolveMailPorts() {
    MailPorts ports;
    host::Result<uint16_t> pop3 = PortFrom("POSTDESK_POP3_PORT", "Pop3Port", ports.pop3);
    if (!pop3) return pop3.error();
    host::Result<uint16_t> smtp = PortFrom("POSTDESK_SMTP_PORT", "SmtpPort", ports.smtp);
    if (!smtp) return smtp.error();
    ports.pop3 = *pop3;
    ports.smtp = *smtp;
    return ports;
}

}  // namespace postdesk
