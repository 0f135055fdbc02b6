// The mail control's settings for its exchanges: which server ports it
// connects to and how much a server may send, each a per-user setting
// overridden by an environment variable, else the standard value.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/profile.h"
#include "platform/text.h"
#include "postdesk/mail/transfer.h"

namespace postdesk {
namespace {

// One setting: the environment variable that overrides it, its key in the
// section of the per-user settings, and the values it may take.
struct Setting {
    const char* variable;
    std::string_view section;
    std::string_view key;
    uint64_t highest;
    std::string_view what;  // for the error: "port", "limit"
};

// The value named by the setting's variable, else by its key, else
// `standard`. A value that is not a whole number from 1 to `highest` is
// refused, naming where it came from.
host::Result<uint64_t> ValueOf(const Setting& setting, uint64_t standard) {
    std::string source = setting.variable;
    const char* fromEnvironment = std::getenv(setting.variable);
    std::string text;
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        text = fromEnvironment;
    } else {
        text = platform::GetSetting("PostDesk", setting.section, setting.key);
        source = "the setting " + std::string(setting.key);
    }
    if (text.empty()) return standard;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 ||
        value > setting.highest)
        return host::RuntimeError(host::kErrInvalidPropertyValue,
                                  platform::AnsiToUtf16("Invalid " + std::string(setting.what) +
                                                        " \"" + text + "\" in " + source));
    return value;
}

constexpr uint64_t kHighestPort = 65535;
constexpr uint64_t kHighestLimit = uint64_t{1} << 30;

}  // namespace

host::Result<MailPorts> ResolveMailPorts() {
    MailPorts ports;
    host::Result<uint64_t> pop3 =
        ValueOf({"POSTDESK_POP3_PORT", "Servers", "Pop3Port", kHighestPort, "port"}, ports.pop3);
    if (!pop3) return pop3.error();
    host::Result<uint64_t> smtp =
        ValueOf({"POSTDESK_SMTP_PORT", "Servers", "SmtpPort", kHighestPort, "port"}, ports.smtp);
    if (!smtp) return smtp.error();
    ports.pop3 = static_cast<uint16_t>(*pop3);
    ports.smtp = static_cast<uint16_t>(*smtp);
    return ports;
}

host::Result<MailLimits> ResolveMailLimits() {
    MailLimits limits;
    for (auto [variable, key, limit] : {
             std::tuple{"POSTDESK_MAX_LINE", "MaxLine", &limits.line},
             std::tuple{"POSTDESK_MAX_REPLY", "MaxReply", &limits.reply},
             std::tuple{"POSTDESK_MAX_MESSAGE", "MaxMessage", &limits.message},
         }) {
        host::Result<uint64_t> value =
            ValueOf({variable, "Limits", key, kHighestLimit, "limit"}, *limit);
        if (!value) return value.error();
        *limit = static_cast<size_t>(*value);
    }
    return limits;
}

}  // namespace postdesk
