// The real mail servers for the tests and the benchmark: Dovecot (POP3) and
// OpenSMTPD (SMTP) started by mailservers.sh on 127.0.0.1 in a temporary
// folder of their own, and stopped by process id when this object ends.
// POSTDESK_TESTS_DIR names the folder of mailservers.sh.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace postdesk::testing {

// Why the servers cannot run here (not root, not installed), or empty.
inline std::string WhyMailServersCannotRun() {
    if (::geteuid() != 0) return "the mail servers need root";
    if (!std::filesystem::exists("/usr/sbin/dovecot") ||
        !std::filesystem::exists("/usr/sbin/smtpd"))
        return "dovecot or opensmtpd is not installed (scripts/install-deps.sh)";
    return {};
}

class MailServers {
  public:
    // Starts both servers with a maildir for each "user:password"; error()
    // tells why they did not start. The folder() is the caller's too: the
    // servers keep their files in its "servers" folder.
    explicit MailServers(const std::vector<std::string>& users) {
        std::string pattern =
            std::filesystem::temp_directory_path().string() + "/postdesk-servers-XXXXXX";
        folder_ = ::mkdtemp(pattern.data());
        // The servers' own users reach their files through this folder.
        std::filesystem::permissions(
            folder_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                         std::filesystem::perms::others_exec);
        std::string command = "bash '" + Script() + "' start '" + Dir() + "'";
        for (const std::string& user : users) command += " " + user;
        if (std::system(command.c_str()) != 0) {
            error_ = "mailservers.sh start failed";
            return;
        }
        started_ = true;
        std::map<std::string, std::string> env;
        std::ifstream in(Dir() + "/servers.env");
        for (std::string line; std::getline(in, line);)
            if (size_t eq = line.find('='); eq != std::string::npos)
                env[line.substr(0, eq)] = line.substr(eq + 1);
        pop3_ = static_cast<uint16_t>(std::stoi(env["POP3_PORT"]));
        smtp_ = static_cast<uint16_t>(std::stoi(env["SMTP_PORT"]));
        maildir_ = env["MAILDIR"];
    }
    ~MailServers() {
        (void)Stop();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    MailServers(const MailServers&) = delete;
    MailServers& operator=(const MailServers&) = delete;

    // Stops the servers once; false when the script reports a failure.
    bool Stop() {
        if (!started_) return true;
        started_ = false;
        std::string command = "bash '" + Script() + "' stop '" + Dir() + "'";
        return std::system(command.c_str()) == 0;
    }

    const std::string& error() const { return error_; }
    const std::string& folder() const { return folder_; }
    uint16_t pop3() const { return pop3_; }
    uint16_t smtp() const { return smtp_; }
    std::filesystem::path Mailbox(const std::string& user) const { return maildir_ / user; }

    // Puts a message into a user's maildir as a delivery would, owned by
    // the user the servers read as; false when it cannot.
    bool Deliver(const std::string& user, const std::string& name, std::string_view text) const {
        std::filesystem::path tmp = Mailbox(user) / "tmp" / name;
        std::ofstream(tmp, std::ios::binary) << text;
        if (::chown(tmp.c_str(), kMailUser, kMailUser) != 0) return false;
        std::error_code ec;
        std::filesystem::rename(tmp, Mailbox(user) / "new" / name, ec);
        return !ec;
    }

  private:
    static constexpr uid_t kMailUser = 65534;
    static std::string Script() { return std::string(POSTDESK_TESTS_DIR) + "/mailservers.sh"; }
    std::string Dir() const { return folder_ + "/servers"; }

    std::string folder_;
    std::string error_;
    bool started_ = false;
    uint16_t pop3_ = 0;
    uint16_t smtp_ = 0;
    std::filesystem::path maildir_;
};

}  // namespace postdesk::testing
