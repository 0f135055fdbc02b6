// What the navigation bar tests share: a real SQLite database of branches,
// ADODB.Connection and ADODB.Recordset created by their programmatic names
// after registration, a form holding two text boxes and the bar, a sink that
// logs the bar's events (and lets a test answer them), and a message-box
// responder that records each box and answers it from a queue.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "host/classes.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "rowpilot/adv_bar.h"

namespace rowpilot::testing {

using host::ComPtr;
using host::IDispatch;
using host::Variant;

inline std::string BuildPath(const std::string& relative) {
    return std::string(SUITE_BUILD_DIR) + "/" + relative;
}

// Runs the registration in a process of its own and waits for its exit code, so the library's
// classes are registered before anything asks for them by name. A failed ASSERT returns from this
// function only; the caller carries on unless it checks for the failure itself.
inline void Register(const std::string& library) {
    platform::Result<platform::Process> p =
        platform::Process::Start(BuildPath("bin/regsvr32") + " /s " + BuildPath(library));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->Wait(), 0) << library;
}

inline std::string Utf8(std::u16string_view s) {
    return platform::Utf16ToUtf8(s);
}

struct Box {
    std::u16string text, caption;
    uint32_t flags;
};

// Two connections reach the same database file: the bar works through connection_, while Sql and
// Query use other_. A change the bar has not yet committed is therefore invisible to Query, which
// lets a test tell a pending edit from a stored one. SetUp builds the form without showing it, so
// a derived fixture can add controls before Start opens the recordset.
class BarTest : public ::testing::Test {
  protected:
    BarTest()
        : responder_([this](const platform::MessageBoxRequest& r) {
              boxes_.push_back({r.text, r.caption, r.flags});
              // With no answer queued a box gets its default button, so a test queues answers only
              // where it needs another one. The box is recorded either way.
              if (answers_.empty()) return platform::MessageBoxDefaultButton(r.flags);
              const int answer = answers_.front();
              answers_.pop_front();
              return answer;
          }) {}

    void SetUp() override {
        Register("lib/adodb.dll");
        path_ = platform::PlatformRoot() + "/branches.db";
        ASSERT_EQ(sqlite3_open(path_.c_str(), &other_), SQLITE_OK);
        // There is no IF NOT EXISTS, so a table left over from another run fails here. The ids of
        // an empty table count up from 1 in insertion order, which is why tests can speak of row 1
        // as B1.
        Sql("CREATE TABLE Branches (id INTEGER PRIMARY KEY, BranchName TEXT NOT NULL UNIQUE, "
            "City TEXT)");

        // The N tag opens this box for a new record but keeps it locked while editing; the F tag
        // below opens the city box for both and gives it the focus.
        txtId_ = *form_.Add<runtime::TextBox>(u"txtId");
        txtId_->SetTag(u"N");
        txtCity_ = *form_.Add<runtime::TextBox>(u"txtCity");
        txtCity_->SetTag(u"F");
        txtCity_->Move(0, 400, 2000, 315);
        bar_ = host::MakeObject<AdvBar>();
        hosted_ = *form_.Add<runtime::HostedControl>(u"NavBar1");
        ASSERT_TRUE(hosted_->Attach(bar_->Unknown()));
        ASSERT_TRUE(hosted_->InitNew());
        hosted_->Move(0, 1000, 4200, 400);

        sink_ = host::MakeObject<host::EventSink>(AdvBarEvents());
        for (const host::MemberInfo& m : AdvBarEvents().members) {
            // The handler outlives this loop, so it captures its own copy of the name.
            const std::u16string name = m.name;
            sink_->On(name, [this, name](std::span<Variant> args) {
                log_.push_back(Utf8(name));
                // The handler is looked up when the event fires, so a test can set one at any time
                // after SetUp. The event is already in the log when its handler runs.
                if (auto h = handlers_.find(Utf8(name)); h != handlers_.end()) h->second(args);
            });
        }
        ASSERT_TRUE(host::Advise(bar_->Unknown(), AdvBarEvents().iid, sink_->Unknown()));
    }
    void TearDown() override { sqlite3_close(other_); }

    // Adds `rows` branches B1..Bn, opens the recordset on them, gives it to
    // the bar and shows the form.
    void Start(int rows = 3) {
        for (int i = 1; i <= rows; ++i)
            Sql("INSERT INTO Branches (BranchName, City) VALUES ('B" + std::to_string(i) + "', 'C" +
                std::to_string(i) + "')");
        connection_ = *host::CreateObject(u"ADODB.Connection");
        ASSERT_TRUE(host::CallMethod(connection_.get(), u"Open",
                                     {Variant(platform::Utf8ToUtf16("Data Source=" + path_))}));
        recordset_ = *host::CreateObject(u"ADODB.Recordset");
        ASSERT_TRUE(host::CallMethod(recordset_.get(), u"Open",
                                     {Variant(u"Branches"), Variant(connection_)}));
        // The recordset is assigned before the form is shown, so loading already finds a current
        // record. The log is cleared last and holds only what the test itself causes.
        ASSERT_TRUE(bar_->PutRefRecSet(recordset_));
        form_.Show();
        log_.clear();
    }

    void Sql(const std::string& sql) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(other_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << sql << ": " << (message ? message : "");
        sqlite3_free(message);
    }
    // The first column of the first row of a query on a connection of its own.
    std::string Query(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(other_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
        std::string out;
        // No row and a Null column both come back as an empty string. The text belongs to the
        // statement, so it is copied before the finalize.
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return out;
    }

    bool Click(AdvBar::Button b) { return bar_->Surface().Click(bar_->ButtonAt(b)); }

    ComPtr<IDispatch> Field(std::u16string_view name) {
        host::Result<Variant> fields = host::GetProperty(recordset_.get(), u"Fields");
        host::Result<Variant> field =
            host::GetProperty(fields->Dispatch().get(), u"Item", {Variant(name)});
        EXPECT_TRUE(field);
        return field ? field->Dispatch() : ComPtr<IDispatch>();
    }
    // The current branch's name, or what stands in for it.
    std::string Current() {
        host::Result<Variant> v = host::GetProperty(Field(u"BranchName").get(), u"Value");
        if (!v) return "error " + std::to_string(v.error().number);
        if (v->IsNull()) return "Null";
        return Utf8(v->Str());
    }
    void SetCurrent(std::u16string_view column, Variant value) {
        ASSERT_TRUE(host::PutProperty(Field(column).get(), u"Value", std::move(value)));
    }
    // Not the opposite of BrowseLayout: a half-switched bar, say with Save visible but Next still
    // enabled, satisfies neither.
    bool EditLayout() const {
        return bar_->ButtonAt(AdvBar::cmdSave).Visible() &&
               bar_->ButtonAt(AdvBar::cmdUndo).Enabled() &&
               !bar_->ButtonAt(AdvBar::cmdAddNew).Visible() &&
               !bar_->ButtonAt(AdvBar::cmdNext).Enabled();
    }
    bool BrowseLayout() const {
        return !bar_->ButtonAt(AdvBar::cmdSave).Visible() &&
               !bar_->ButtonAt(AdvBar::cmdUndo).Enabled() &&
               bar_->ButtonAt(AdvBar::cmdAddNew).Visible() &&
               bar_->ButtonAt(AdvBar::cmdNext).Enabled();
    }
    std::string Log() const {
        std::string out;
        for (const std::string& e : log_) out += (out.empty() ? "" : " ") + e;
        return out;
    }

    // Members are destroyed in reverse order, so form_ goes before the responder, the box list and
    // the event log, and whatever it raises while closing still finds them alive.
    platform::ScopedMessageBoxResponder responder_;
    std::vector<Box> boxes_;
    std::deque<int> answers_;
    std::vector<std::string> log_;
    std::map<std::string, std::function<void(std::span<Variant>)>> handlers_;

    std::string path_;
    sqlite3* other_ = nullptr;
    runtime::Form form_;
    runtime::TextBox *txtId_ = nullptr, *txtCity_ = nullptr;
    runtime::HostedControl* hosted_ = nullptr;
    ComPtr<AdvBar> bar_;
    ComPtr<host::EventSink> sink_;
    ComPtr<IDispatch> connection_, recordset_;
};

}  // namespace rowpilot::testing
