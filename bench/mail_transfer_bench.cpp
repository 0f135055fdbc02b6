// Downloading a mailbox of 1,000 messages of 5 KB from Dovecot on
// 127.0.0.1 (the servers started by postdesk/tests/mailservers.sh) with
// DownloadMails, storing them in the Inbox, against Python's poplib
// fetching the same mailbox in the same run (bench/pop3_fetch.py, one
// process for the run, so its start-up is not timed). Needs root and the
// servers installed; otherwise it says so and measures nothing.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "postdesk/mail/transfer.h"
#include "postdesk/net/socket_layer.h"
#include "postdesk/tests/mail_servers.h"
#include "ratio.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kMessages = 1000;
constexpr size_t kMessageSize = 5 * 1024;

class NoEvents : public postdesk::TransferEvents {
    void WinsockError(const std::u16string& e) override { Fail("WinsockError", e); }
    void ResponseError(const std::u16string& e) override { Fail("ResponseError", e); }
    void InvalidPassword(std::u16string&, bool& cancel) override { cancel = true; }
    void Connecting() override {}
    void Connected() override {}
    void Login() override {}
    void DownloadStart(int16_t, int16_t) override {}
    void UploadStart() override {}
    void Disconnecting() override {}
    void Disconnected() override {}
    static void Fail(const char* what, const std::u16string& text) {
        std::fprintf(stderr, "%s %s\n", what, platform::Utf16ToUtf8(text).c_str());
    }
};

std::string MessageText(int i) {
    std::string text = "From: Ann <ann@example.org>\nTo: bench@example.org\nSubject: message " +
                       std::to_string(i) + "\n\n";
    while (text.size() < kMessageSize)
        text += "A line of the message body, about as long as the lines mail has.\n";
    return text;
}

// The servers with the mailbox "bench" of kMessages messages, and the
// Python fetcher, for the whole run.
struct Fixture {
    Fixture() {
        skip = postdesk::testing::WhyMailServersCannotRun();
        if (!skip.empty()) return;
        servers = std::make_unique<postdesk::testing::MailServers>(
            std::vector<std::string>{"bench:secret"});
        if (!servers->error().empty()) {
            skip = "the mail servers did not start";
            return;
        }
        for (int i = 0; i < kMessages; ++i) {
            if (!servers->Deliver("bench", std::to_string(i) + ".bench", MessageText(i))) {
                skip = "the mailbox could not be filled";
                return;
            }
        }
        port = servers->pop3();
        StartFetcher();
        (void)FetchWithPython();  // Dovecot indexes the mailbox on the first visit
        (void)postdesk::StartWinsock();
    }
    ~Fixture() {
        if (toFetcher) std::fclose(toFetcher);
        if (fromFetcher) std::fclose(fromFetcher);
        if (fetcher > 0) ::waitpid(fetcher, nullptr, 0);
    }

    void StartFetcher() {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string script = std::string(POSTDESK_BENCH_DIR) + "/pop3_fetch.py";
        std::string portText = std::to_string(port);
        const char* argv[] = {"/usr/bin/python3", script.c_str(), portText.c_str(), "bench",
                              "secret",           nullptr};
        if (posix_spawn(&fetcher, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) !=
            0)
            fetcher = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        toFetcher = ::fdopen(in[1], "w");
        fromFetcher = ::fdopen(out[0], "r");
    }
    // One download by poplib; the number of messages it fetched.
    int FetchWithPython() {
        if (!toFetcher || !fromFetcher) return -1;
        std::fputs("go\n", toFetcher);
        std::fflush(toFetcher);
        int count = -1;
        if (std::fscanf(fromFetcher, "%d", &count) != 1) return -1;
        return count;
    }

    std::string skip;
    std::unique_ptr<postdesk::testing::MailServers> servers;
    uint16_t port = 0;
    pid_t fetcher = -1;
    FILE* toFetcher = nullptr;
    FILE* fromFetcher = nullptr;
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

// A fresh work directory with the account "home" for user bench.
struct WorkDirectory {
    explicit WorkDirectory(const std::string& parent) {
        path = parent + "/work";
        fs::remove_all(path);
        fs::create_directories(path);
        store = std::make_unique<postdesk::Store>(platform::Utf8ToUtf16(path) + u"/");
        (void)store->Load();
        std::shared_ptr<postdesk::Account> account = *store->Accounts()->Add();
        using postdesk::AccountText;
        (void)account->SetText(AccountText::AccountName, u"home");
        (void)account->SetText(AccountText::popServer, u"127.0.0.1");
        (void)account->SetText(AccountText::UserName, u"bench");
        (void)account->SetText(AccountText::Password, u"secret");
    }
    std::string path;
    std::unique_ptr<postdesk::Store> store;
};

void BM_DownloadMails(benchmark::State& state) {
    Fixture& fixture = TheFixture();
    if (!fixture.skip.empty()) return state.SkipWithError(fixture.skip.c_str());
    NoEvents events;
    for (auto _ : state) {
        state.PauseTiming();
        WorkDirectory work(fixture.servers->folder());
        postdesk::DownloadState download;
        state.ResumeTiming();
        (void)postdesk::DownloadMails(*work.store, 1, download, events, fixture.port);
        state.PauseTiming();
        if (*(*work.store->Folders()->Item(1))->Count() != kMessages)
            return state.SkipWithError("the download did not store every message");
        // The store is closed with the timer stopped, as it was made: the
        // work directory is the fixture's, and the control keeps its store
        // open from one download to the next.
        work.store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DownloadMails)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PythonPoplib(benchmark::State& state) {
    Fixture& fixture = TheFixture();
    if (!fixture.skip.empty()) return state.SkipWithError(fixture.skip.c_str());
    for (auto _ : state)
        if (fixture.FetchWithPython() != kMessages)
            return state.SkipWithError("poplib did not fetch every message");
}
BENCHMARK(BM_PythonPoplib)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // A fetcher that has died must fail its benchmark, not end the run
    // before the servers are stopped.
    std::signal(SIGPIPE, SIG_IGN);
    // Both sides wait mostly on Dovecot, whose speed drifts with the load of
    // a shared machine: the repetitions of the two take turns in random
    // order, so that a slow spell falls on either side alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    argc = static_cast<int>(args.size());
    argv = args.data();
    std::printf("goal: DownloadMails of %d messages of 5 KB at least as fast as poplib\n",
                kMessages);
    return bench::RunWithRatios(argc, argv,
                                {{"BM_DownloadMails/real_time", "BM_PythonPoplib/real_time", 1}});
}
