// The tour: database, form, event printing and the steps.
#include "rowpilot/tour/tour.h"

#include <sqlite3.h>

#include <filesystem>

#include "host/classes.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "rowpilot/adv_bar.h"
#include "runtime/data_binding.h"

namespace rowpilot {

namespace {

using host::ComPtr;
using host::IDispatch;
using host::Variant;

// Returns true only if the file opened and both statements ran.
bool MakeDatabase(const std::string& path) {
    // A file left by an earlier run already holds the Branches table, and CREATE TABLE would fail
    // on it.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open(path.c_str(), &db);
    const bool made =
        rc == SQLITE_OK &&
        sqlite3_exec(db,
                     "CREATE TABLE Branches (id INTEGER PRIMARY KEY, BranchName TEXT NOT NULL "
                     "UNIQUE, City TEXT);"
                     "INSERT INTO Branches (BranchName, City) VALUES ('Main Street', 'Leeds'), "
                     "('Harbour', 'Hull'), ('Castle Gate', 'York'), ('Old Market', 'Bristol'), "
                     "('Riverside', 'Exeter');",
                     nullptr, nullptr, nullptr) == SQLITE_OK;
    // Runs after a failed open too: SQLite may hand back a handle even then, and closing a null
    // one does nothing.
    sqlite3_close(db);
    return made;
}

// Holds the form, bar and recordset for one run. Run opens the data, has BuildForm connect the
// parts, then plays the steps, which act on the record the earlier ones left current.
class Tour {
  public:
    Tour(std::ostream& out, std::string folder) : out_(out), folder_(std::move(folder)) {}

    int Run() {
        std::filesystem::create_directories(folder_);
        const std::string path = folder_ + "/branches.db";
        if (!MakeDatabase(path)) return Fail("cannot make " + path);
        host::Result<ComPtr<IDispatch>> connection = host::CreateObject(u"ADODB.Connection");
        host::Result<ComPtr<IDispatch>> recordset = host::CreateObject(u"ADODB.Recordset");
        if (!connection || !recordset) return Fail("ADODB is not registered (regsvr32 adodb.dll)");
        // The connection is opened first because the recordset's Open takes it as an argument; if
        // it fails, the || skips the second call.
        if (!host::CallMethod(connection->get(), u"Open",
                              {Variant(platform::Utf8ToUtf16("Data Source=" + path))}) ||
            !host::CallMethod(recordset->get(), u"Open",
                              {Variant(u"Branches"), Variant(*connection)}))
            return Fail("cannot open " + path);
        // Must be set before BuildForm, which passes it to the bar; Names reads the same recordset
        // at the end.
        recordset_ = *recordset;
        if (!BuildForm()) return Fail("cannot build the form");

        // An empty action, so that the form's first state gets its texts and picture as step 1.
        Step("shown", [] {});
        Step("next", [&] { Click(AdvBar::cmdNext); });
        Step("last", [&] { Click(AdvBar::cmdLast); });
        Step("add", [&] {
            Click(AdvBar::cmdAddNew);
            // Type names no box: the text goes where the focus is, which the click on Add has to
            // have put in the name box. The city is set directly.
            form_.Type(u"Guild Hall");
            city_->SetText(u"Chester");
        });
        Step("save", [&] { Click(AdvBar::cmdSave); });
        // Leaves the changed city unsaved, so the next step has an edit to undo.
        Step("edit", [&] {
            Click(AdvBar::cmdTop);
            Click(AdvBar::cmdEdit);
            city_->SetText(u"Leeds (closed)");
        });
        Step("undo", [&] { Click(AdvBar::cmdUndo); });
        Step("delete", [&] {
            // The edit and undo were on the first record, so Next leads to Harbour, the one that
            // gets deleted.
            Click(AdvBar::cmdNext);
            Click(AdvBar::cmdDelete);
        });
        const std::string left = Names();
        out_ << "branches left: " << left << "\n";
        // Five branches at the start, plus Guild Hall, less Harbour. The comparison includes the
        // order, and a difference makes the result 1.
        return left == "Main Street, Castle Gate, Old Market, Riverside, Guild Hall" ? 0 : 1;
    }

  private:
    int Fail(const std::string& why) {
        out_ << "branchdesk: " << why << "\n";
        return 1;
    }

    // Binds the boxes, attaches the bar, gives it the recordset, connects the event sink, and
    // shows the form last. Returns false at the first of the checked calls that fails.
    bool BuildForm() {
        form_.SetCaption(u"Branches");
        form_.SetClientSize(4560, 1560);
        const char16_t* labels[] = {u"Name:", u"City:"};
        for (int i = 0; i < 2; ++i) {
            auto* label = *form_.Add<runtime::Label>(i == 0 ? u"lblName" : u"lblCity");
            label->SetCaption(labels[i]);
            label->SetTag(u"O");
            // Tops at 180 and 600, each 60 below the top of its text box at 120 and 540.
            label->Move(120, 180 + 420 * i, 900, 255);
        }
        // The boxes are bound to the bar's recordset: they show the current
        // record and hand their edits to it on Save.
        name_ = *form_.Add<runtime::TextBox>(u"txtName");
        name_->SetTag(u"F");  // takes the focus on add and edit
        name_->Move(1080, 120, 3300, 315);
        city_ = *form_.Add<runtime::TextBox>(u"txtCity");
        city_->Move(1080, 540, 3300, 315);
        for (auto [box, field] : {std::pair{name_, u"BranchName"}, std::pair{city_, u"City"}}) {
            // The source is given by name, before that control is added; it has to stay the same
            // as the name passed to Add for the hosted bar below.
            if (!box->Binding()->SetDataSource(u"NavBar1") || !box->Binding()->SetDataField(field))
                return false;
        }
        bar_ = host::MakeObject<AdvBar>();
        auto* hosted = *form_.Add<runtime::HostedControl>(u"NavBar1");
        if (!hosted->Attach(bar_->Unknown()) || !hosted->InitNew()) return false;
        hosted->Move(120, 1080, 4300, 400);
        if (!bar_->PutRefRecSet(recordset_)) return false;

        sink_ = host::MakeObject<host::EventSink>(AdvBarEvents());
        // Registers a handler for every member of the event interface, so an event added there is
        // printed with no change here.
        for (const host::MemberInfo& m : AdvBarEvents().members) {
            const std::u16string event = m.name;
            // The name is captured by value because the handler runs long after the loop's
            // variable is gone.
            sink_->On(event, [this, event](std::span<Variant>) {
                out_ << "  event " << platform::Utf16ToUtf8(event) << "\n";
            });
        }
        // Connected after the recordset is assigned, so events raised by that assignment are not
        // printed.
        if (!host::Advise(bar_->Unknown(), AdvBarEvents().iid, sink_->Unknown())) return false;
        form_.Show();
        return true;
    }

    // Looks up Fields, then Item by name, and returns a null pointer if either fails.
    ComPtr<IDispatch> Field(std::u16string_view name) {
        host::Result<Variant> fields = host::GetProperty(recordset_.get(), u"Fields");
        if (!fields) return {};
        host::Result<Variant> field =
            host::GetProperty(fields->Dispatch().get(), u"Item", {Variant(name)});
        return field ? field->Dispatch() : ComPtr<IDispatch>();
    }
    // A value that cannot be read or converted comes back as empty text, the same as an empty
    // field.
    std::u16string Text(std::u16string_view name) {
        host::Result<Variant> v = host::GetProperty(Field(name).get(), u"Value");
        if (!v) return {};
        host::Result<std::u16string> text = host::ToStr(*v);
        return text ? *text : std::u16string();
    }
    // Walks the recordset from first to last and leaves it at the end, so it is called after the
    // last step, when the current record no longer matters.
    std::string Names() {
        std::string names;
        (void)host::CallMethod(recordset_.get(), u"MoveFirst");
        while (true) {
            host::Result<Variant> eof = host::GetProperty(recordset_.get(), u"EOF");
            // A failed read of EOF ends the loop as well; otherwise nothing would stop it.
            if (!eof || eof->Bool()) break;
            names += (names.empty() ? "" : ", ") + platform::Utf16ToUtf8(Text(u"BranchName"));
            (void)host::CallMethod(recordset_.get(), u"MoveNext");
        }
        return names;
    }

    // Clicks the bar's surface at the point where the button lies, rather than calling the
    // button's action.
    void Click(AdvBar::Button b) { bar_->Surface().Click(bar_->ButtonAt(b)); }

    // Prints the heading, runs the action, whose events and messages land in between, then prints
    // both texts and saves the picture. Step 8, "delete", gives branchdesk_8_delete.png. A picture
    // that cannot be saved is reported but does not change the result.
    template <class F>
    void Step(const std::string& name, F action) {
        out_ << "step " << ++step_ << ": " << name << "\n";
        action();
        out_ << "  shows \"" << platform::Utf16ToUtf8(name_->Text()) << "\", \""
             << platform::Utf16ToUtf8(city_->Text()) << "\"\n";
        const std::string picture =
            folder_ + "/branchdesk_" + std::to_string(step_) + "_" + name + ".png";
        if (!form_.SaveAsPng(picture)) out_ << "  cannot save " << picture << "\n";
    }

    std::ostream& out_;
    std::string folder_;
    int step_ = 0;
    // Answers each message box with its default button, so the tour does not wait for a user. It
    // is declared before the form and bar, and so is in place before them and removed after them.
    platform::ScopedMessageBoxResponder boxes_{[this](const platform::MessageBoxRequest& r) {
        const int answer = platform::MessageBoxDefaultButton(r.flags);
        out_ << "  message \"" << platform::Utf16ToUtf8(r.text) << "\" answered "
             << platform::ButtonName(answer) << "\n";
        return answer;
    }};
    runtime::Form form_;
    // Null until BuildForm sets them; Step reads both, so no step may run before it.
    runtime::TextBox *name_ = nullptr, *city_ = nullptr;
    ComPtr<AdvBar> bar_;
    ComPtr<host::EventSink> sink_;
    ComPtr<IDispatch> recordset_;
};

}  // namespace

int RunTour(std::ostream& out, const std::string& folder) {
    return Tour(out, folder).Run();
}

}  // namespace rowpilot
