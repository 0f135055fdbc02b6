/*
 * Runs a form with three columns, each showing one worker thread of a late-bound thread control.
 * Clicks become CreateThread, LoopThread, ModifyThread and StopThread calls; the workers call back
 * through the function table or the ThreadFunc event, passing an identifier that selects the
 * column. These callbacks change the controls through formThread_->Run. ThreadDone makes a column
 * idle again, and unloading waits for that. Create must connect the control, build the form and
 * load it in this order, and the destructor lets go of the control before the sink and the
 * function addresses.
 */
#include "weftdemo/demo_form.h"

#include <cassert>
#include <optional>
#include <utility>

#include "host/classes.h"
#include "platform/addr_of.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace weftdemo {

namespace {

using host::Variant;

// Twips.
constexpr int32_t kFormWidth = 9420, kFormHeight = 5415;
// Columns start 2160 twips apart but are 2175 wide, so neighbours overlap by 15 twips; the button
// rows, 240 apart and 255 high, do the same.
constexpr int32_t kColumnLeft[kColumns] = {120, 2280, 4440};
constexpr int32_t kColumnWidth = 2175, kRowHeight = 255;

// True is -1, all 16 bits set, so timerToggle_ is compared with kTrue and not with 1.
constexpr int16_t kTrue = -1, kFalse = 0;
constexpr int16_t kNormalPriority = 2;
constexpr int32_t kSwitchAfterCalls = 1000;
// Passed to CreateThread for the recursive worker. Count turns its 1000th call into 0, so the
// counting functions do not return this value.
constexpr int32_t kRecursiveRetCode = 1000;
// Milliseconds: the 5 and 10 seconds that the captions and the help text speak of.
constexpr int32_t kTimerWorkerInterval = 5000, kSwitchedInterval = 10000;

constexpr const char16_t* kStartCaptions[kColumns] = {
    u"Iniciar normal/Start normal", u"Iniciar recur./Start recur.", u"Iniciar temp./Start timer"};
constexpr const char16_t* kStartLabels[kColumns] = {
    u"Crear hilo normal/Create a normal thread", u"Crear hilo recursivo/Create a recursive thread",
    u"Crear hilo temporizado (5 sg.)/Create a timer thread (5 sc.)"};
constexpr int32_t kStartLabelWidths[kColumns] = {3375, 3495, 4215};
constexpr const char16_t* kModeCaptions[kColumns] = {u"Normal", u"Recursivo/recursive",
                                                     u"Temporizado/Time-out"};
constexpr char16_t kIdleCaption[] = u"???";

// The help text: lines joined by CR LF, with a final line break.
constexpr char16_t kHelpText[] =
    u"El punto de entrada del hilo\r\n"
    u"ser\u00e1, en cualquier caso,\r\n"
    u" el indicado en opciones\r\n"
    u"El hilo recursivo ejecutar\u00e1\r\n"
    u"1.000 llamadas. En ese punto\r\n"
    u"ser\u00e1 temporizado cada 10 sg.\r\n"
    u"\r\n"
    u"The thread's entry point\r\n"
    u"will be, in all cases,\r\n"
    u"the one set in options \r\n"
    u"The recursive thread will\r\n"
    u"perform 1.000 calls. Then \r\n"
    u"it will be converted into\r\n"
    u"a timer thread with a \r\n"
    u"timeout value of 10 sc.\r\n";

constexpr char16_t kModalText[] =
    u"Hola desde el segundo plano... Como puede ver, el hilo que ha\r\n"
    u"disparado esta funci\u00f3n permanece a la espera de que se cierre\r\n"
    u"la misma. No as\u00ed los restantes, ni la aplicaci\u00f3n.\r\n"
    u"\r\n"
    u"Hi from the  background...  As you  can see, the  thread that  is\r\n"
    u"executing this  function is waiting for  the window to  be closed.\r\n"
    u"But the others, and the application itself are still running.\r\n";

constexpr const char16_t* kSwitchedLines[] = {u"Hilo ha sido modificado", u"a intervalo de 10 sg.",
                                              u"Thread state has been", u"set to 10 sc. interval"};

// How long unloading waits for the stopped workers to report their end.
constexpr uint32_t kUnloadWaitMs = 10000;

// The column that shows worker `id`, or nothing for an identifier that no
// column shows.
std::optional<int> ColumnOf(int32_t id) {
    // Identifiers go down as columns go up: 24, 23 and 22 are columns 0, 1 and 2. 25 gives -1, and
    // the 0 of a failed CreateThread gives 24, so neither has a column.
    int column = 24 - id;
    if (column < 0 || column >= kColumns) return std::nullopt;
    return column;
}

// The inverse of ColumnOf. The column is not checked and must be from 0 to kColumns - 1.
int32_t IdOf(int column) {
    return 24 - column;
}

std::u16string Decimal(int32_t value) {
    return platform::Utf8ToUtf16(std::to_string(value));
}

}  // namespace

// BuildForm sets the Load and Unload handlers, so it must run before Load, which selects the
// default option. If connecting fails, the destructor unloads a form that has no Unload handler
// yet, so FormUnload does not run.
platform::Result<std::unique_ptr<DemoForm>> DemoForm::Create(FormObserver observer) {
    platform::Result<std::unique_ptr<FormThread>> formThread = FormThread::Create();
    if (!formThread) return formThread.error();
    std::unique_ptr<DemoForm> demo(new DemoForm(std::move(observer), std::move(*formThread)));
    platform::Status connected = demo->ConnectThread1();
    if (!connected) return connected.error();
    demo->BuildForm();
    demo->form_.Load();
    return demo;
}

// The functions capture this, so the object must stay at its address until the destructor releases
// them; Create keeps it on the heap for its whole life. Entries 0 to 2 match the kind of start
// button, 3 is the modal message, 4 and 5 are the 2 and 8 second timer functions.
DemoForm::DemoForm(FormObserver observer, std::unique_ptr<FormThread> formThread)
    : observer_(std::move(observer)), formThread_(std::move(formThread)) {
    // Main: the counters start at 0 and the function table holds the six
    // functions as the 32-bit addresses the control takes.
    funcTable_ = {
        platform::AddrOf([this](int32_t id) { return CountingFunction(u'A', 0, id); }),
        platform::AddrOf([this](int32_t id) { return CountingFunction(u'B', 1, id); }),
        platform::AddrOf([this](int32_t id) { return CountingFunction(u'C', 2, id); }),
        platform::AddrOf([this](int32_t id) { return ShowModalMessage(id); }),
        platform::AddrOf(
            [this](int32_t id) { return TimerFunction(u"Timer 2s.Func - Thread ", id); }),
        platform::AddrOf(
            [this](int32_t id) { return TimerFunction(u"Timer 8s.Func - Thread ", id); }),
    };
}

// Unloads the form first unless that has already happened, because FormUnload still needs the
// control to stop the workers.
DemoForm::~DemoForm() {
    if (!unloaded_) form_.Unload();
    // Releasing the control tears its workers down; every worker the form
    // knew of has ended by now, so none is still sending to the form.
    if (thread1_ && cookie_)
        (void)host::Unadvise(thread1_.get(), sink_->GetTypeInfo()->iid, cookie_);
    // The control goes before the sink and the function addresses, since its workers call through
    // both.
    thread1_ = nullptr;
    sink_ = nullptr;
    for (int32_t handle : funcTable_) platform::ReleaseAddr(handle);
}

// Creates the control by name and connects a sink to the event interface it names. cookie_ is set
// just when Advise succeeds, which is how the destructor knows whether there is a connection to
// end.
platform::Status DemoForm::ConnectThread1() {
    host::Result<host::ComPtr<host::IDispatch>> created = host::CreateObject(kThreadProgId);
    if (!created) {
        return platform::Error{created.error().scode,
                               "cannot create " + platform::Utf16ToUtf8(kThreadProgId) + ": " +
                                   platform::Utf16ToUtf8(created.error().description)};
    }
    thread1_ = *created;
    auto classInfo = thread1_.As<host::IProvideClassInfo>();
    const host::CoClassInfo* info = classInfo ? classInfo->GetClassInfo() : nullptr;
    if (!info || !info->defaultSource) {
        return platform::Error{host::E_NOINTERFACE, "the thread control names no event interface"};
    }
    sink_ = host::MakeObject<host::EventSink>(*info->defaultSource);
    // args[0] is the worker's identifier and args[1] refers to the caller's result, which
    // AssignThrough fills in. An identifier that does not convert to an integer leaves that result
    // as it was.
    sink_->On(u"ThreadFunc", [this](std::span<Variant> args) {
        host::Result<int32_t> id = host::ToI4(args[0]);
        if (!id) return;
        (void)args[1].AssignThrough(Variant(ThreadFunc(*id)));
    });
    sink_->On(u"ThreadDone", [this](std::span<Variant> args) {
        host::Result<int32_t> id = host::ToI4(args[0]);
        if (id) ThreadDone(*id);
    });
    host::Result<uint32_t> cookie =
        host::Advise(thread1_.get(), info->defaultSource->iid, sink_.get());
    if (!cookie) {
        return platform::Error{cookie.error().scode,
                               "cannot connect to the thread control's events: " +
                                   platform::Utf16ToUtf8(cookie.error().description)};
    }
    cookie_ = *cookie;
    return {};
}

// Adds a control to the form and positions it in twips. The form owns the control, so the returned
// reference must not outlive it. Index -1 is for a control that stands alone, outside a control
// array.
template <class T>
T& DemoForm::Place(std::u16string name, int index, int32_t left, int32_t top, int32_t width,
                   int32_t height, runtime::Control* container) {
    host::Result<T*> control = form_.Add<T>(std::move(name), int16_t(index), container);
    assert(control && "the form's control names are fixed and unique");
    (*control)->Move(left, top, width, height);
    return **control;
}

// Buttons that act on a worker start disabled, since no column has one yet; StartClick enables
// them and ThreadDone disables them again.
void DemoForm::BuildForm() {
    form_.SetCaption(u"Skein test");
    form_.SetClientSize(kFormWidth, kFormHeight);
    for (int i = 0; i < kColumns; ++i) {
        command1_[i] = &Place<runtime::CommandButton>(u"Command1", i, 120, 120 + 360 * i,
                                                      kColumnWidth, kRowHeight);
        command1_[i]->SetCaption(kStartCaptions[i]);
        // i is captured by value and becomes the kind that StartClick switches on.
        command1_[i]->events.Click = [this, i] { StartClick(i); };
        auto& label = Place<runtime::Label>(u"Label1", i, 2520, 120 + 360 * i, kStartLabelWidths[i],
                                            kRowHeight);
        label.SetCaption(kStartLabels[i]);
    }
    for (int c = 0; c < kColumns; ++c) {
        cmdTxt_[c] = &Place<runtime::CommandButton>(u"cmdTxt", c, kColumnLeft[c], 1320,
                                                    kColumnWidth, kRowHeight);
        cmdTxt_[c]->SetCaption(kIdleCaption);
        cmdTxt_[c]->SetEnabled(false);
        list1_[c] = &Place<runtime::ListBox>(u"List1", c, kColumnLeft[c], 1560, kColumnWidth, 2400);
    }
    // One row of buttons across the columns: the shared control name, the member array that keeps
    // the pointers, the top edge and a caption for each column.
    struct ColumnButton {
        const char16_t* name;
        std::array<runtime::CommandButton*, kColumns>* buttons;
        int32_t top;
        std::array<const char16_t*, kColumns> captions;
    };
    // The access keys run down each column: 1 to 3 in the first, 4 to 6 in the second, 7 to 9 in
    // the third.
    const ColumnButton columnButtons[] = {
        {u"Command2",
         &command2_,
         4080,
         {u"&1 Eliminar/Remove", u"&4 Eliminar/Remove", u"&7 Eliminar/Remove"}},
        {u"Command3",
         &command3_,
         4320,
         {u"&2 Evento/Event", u"&5 Evento/Event", u"&8 Evento/Event"}},
        {u"Command4",
         &command4_,
         4560,
         {u"&3 Di\u00e1logo Modal dialog", u"&6 Di\u00e1logo Modal dialog",
          u"&9 Di\u00e1logo Modal dialog"}},
        {u"Command5",
         &command5_,
         4800,
         {u"Alternar modo/Toggle state", u"Alternar modo/Toggle state",
          u"Alternar modo/Toggle state"}},
        {u"Command6",
         &command6_,
         5040,
         {u"Temp/Timer (2/8 sg.)", u"Temp/Timer (2/8 sg.)", u"Temp/Timer (2/8 sg.)"}},
    };
    // The 5 must equal the number of rows in columnButtons.
    for (int b = 0; b < 5; ++b) {
        const ColumnButton& spec = columnButtons[b];
        for (int c = 0; c < kColumns; ++c) {
            auto& button = Place<runtime::CommandButton>(spec.name, c, kColumnLeft[c], spec.top,
                                                         kColumnWidth, kRowHeight);
            button.SetCaption(spec.captions[c]);
            button.SetEnabled(false);
            // b + 2 turns the row into the digit of the button's name, which ColumnClick switches
            // on: row 0 is Command2. The handler captures plain numbers and not spec, which ends
            // with this function.
            button.events.Click = [this, b, c] { ColumnClick(b + 2, c); };
            (*spec.buttons)[c] = &button;
        }
    }
    auto& help = Place<runtime::TextBox>(u"Text1", -1, 6960, 120, 2295, 3135);
    help.SetMultiLine(true);
    help.SetText(kHelpText);
    // The information line: where the form tells the user that a worker
    // could not be given a column.
    info_ = &Place<runtime::Label>(u"lblInfo", -1, 6960, 3360, 2295, 495);
    info_->SetWordWrap(true);
    auto& frame = Place<runtime::Frame>(u"Frame1", -1, 6960, 3960, 2295, 1335);
    frame.SetCaption(u"Opciones/options");
    // Left and top count from the frame's corner, not the form's.
    option1_[0] = &Place<runtime::OptionButton>(u"Option1", 0, 120, 240, 1935, 495, &frame);
    option1_[0]->SetCaption(u"Evento por defecto call the default event.");
    option1_[1] = &Place<runtime::OptionButton>(u"Option1", 1, 120, 720, 1695, 495, &frame);
    option1_[1]->SetCaption(u"Llamar una funci\u00f3n call a function");

    // Loading selects the default event, so until the user picks the other option StartClick
    // passes 0 as the function.
    form_.events.Load = [this] { option1_[0]->SetValue(true); };
    form_.events.Unload = [this](int16_t&) { FormUnload(); };
}

void DemoForm::SetCaption(runtime::CommandButton& button, std::u16string caption) {
    // An unchanged caption ends here, so the observer hears of real changes alone. Below, the
    // caption is read back from the button because the argument has been moved from.
    if (button.Caption() == caption) return;
    button.SetCaption(std::move(caption));
    if (observer_.CaptionChanged) {
        observer_.CaptionChanged(button.Name(), button.Index(), button.Caption());
    }
}

void DemoForm::SetInfo(std::u16string text) {
    // Clearing an information line that is already empty therefore reports nothing.
    if (info_->Caption() == text) return;
    info_->SetCaption(std::move(text));
    if (observer_.CaptionChanged) observer_.CaptionChanged(info_->Name(), -1, info_->Caption());
}

// Calls the control by method name. A failed call and a result that is no integer both give 0,
// which StartClick reads as "no thread"; the other callers drop the result.
int32_t DemoForm::CallThread1(std::u16string_view method, std::vector<Variant> args) {
    host::Result<Variant> result = host::CallMethod(thread1_.get(), method, std::move(args));
    if (!result) return 0;
    host::Result<int32_t> value = host::ToI4(*result);
    return value ? *value : 0;
}

void DemoForm::StartClick(int kind) {
    SetInfo(u"");
    // 0 asks for the default event, which arrives in ThreadFunc; otherwise the worker calls the
    // function table entry of its kind.
    int32_t addr = option1_[1]->Value() ? funcTable_[kind] : 0;
    int32_t id = 0;
    switch (kind) {
        case 0:
            id = CallThread1(u"CreateThread", {false, kNormalPriority, int32_t(0), addr});
            break;
        case 1:
            id = CallThread1(u"CreateThread",
                             {false, kNormalPriority, kRecursiveRetCode, addr, true});
            break;
        default:
            // Arguments go by position. For a timer worker the fourth place, which holds the
            // function for the other kinds, stays 0, and the function follows the interval at the
            // end.
            id = CallThread1(u"CreateThread", {false, kNormalPriority, int32_t(0), int32_t(0),
                                               false, kTimerWorkerInterval, addr});
            break;
    }
    // The identifier the control returns decides the column, not the button clicked: a timer
    // worker with identifier 24 is shown in column 0.
    std::optional<int> column = ColumnOf(id);
    if (!column) {
        if (id == 0) {
            SetInfo(u"No se pudo crear el hilo/The thread could not be created");
        } else {
            // A worker no column can show: it is stopped again at once.
            (void)CallThread1(u"StopThread", {id, true});
            SetInfo(u"Hilo " + Decimal(id) + u" sin columna, detenido/Thread " + Decimal(id) +
                    u" has no column: stopped");
        }
        return;
    }
    int c = *column;
    SetCaption(*cmdTxt_[c], kModeCaptions[kind]);
    // Kind and column can differ, so the kind is kept for ThreadDone, which must enable the right
    // start button again. Until then that button stays disabled, so one worker of each kind runs
    // at a time.
    startedBy_[c] = int16_t(kind);
    running_[c] = true;
    command1_[kind]->SetEnabled(false);
    command2_[c]->SetEnabled(true);
    // The event button is for workers started without a function address.
    command3_[c]->SetEnabled(addr == 0);
    command4_[c]->SetEnabled(true);
    command5_[c]->SetEnabled(true);
    command6_[c]->SetEnabled(true);
}

void DemoForm::ColumnClick(int command, int column) {
    int32_t id = IdOf(column);
    switch (command) {
        case 2: (void)CallThread1(u"StopThread", {id, true}); break;
        case 3: (void)CallThread1(u"LoopThread", {id}); break;
        // Entry 3 is ShowModalMessage, so the worker itself opens the message box.
        case 4: (void)CallThread1(u"LoopThread", {id, funcTable_[3]}); break;
        case 5: (void)CallThread1(u"ModifyThread", {id, true}); break;
        case 6: {
            // Each click flips the toggle. After ThreadDone has reset it, the first click gives
            // 2000 ms with entry 4, the second 8000 ms with entry 5.
            int16_t toggle = timerToggle_[column] == kTrue ? kFalse : kTrue;
            timerToggle_[column] = toggle;
            bool twoSeconds = toggle == kTrue;
            (void)CallThread1(u"ModifyThread",
                              {id, false, int32_t(0), int32_t(twoSeconds ? 2000 : 8000),
                               funcTable_[twoSeconds ? 4 : 5]});
            break;
        }
        default: assert(false && "only Command2 to Command6 belong to a column");
    }
}

void DemoForm::FormUnload() {
    // Set first, so that the destructor does not unload the form a second time.
    unloaded_ = true;
    // These are the identifiers of all three columns. Idle ones are included, as a call that fails
    // merely gives 0 here.
    for (int32_t id = 22; id <= 24; ++id) (void)CallThread1(u"StopThread", {id, true});
    // The stopped workers report their end through ThreadDone, whose changes
    // to the form run here as the messages come; once every column is idle
    // no worker is left that could still write to the form.
    platform::PumpMessagesUntil([this] { return !running_[0] && !running_[1] && !running_[2]; },
                                kUnloadWaitMs);
}

// ---- Worker threads ----

void DemoForm::WriteLine(int column, std::u16string text) {
    // The lambda refers to column and text by reference, so it depends on Run not returning before
    // it has finished.
    formThread_->Run([&] {
        runtime::ListBox& list = *list1_[column];
        (void)list.AddItem(text);
        // Scrolls the newest line into view.
        list.SetTopIndex(list.ListCount() - 1);
        list.Refresh();
        if (observer_.LineAdded) observer_.LineAdded(column, text);
    });
}

// Counts the calls of a column's worker, whatever its kind. Calls 1 to 999 return their number;
// the 1000th makes the worker a timer thread, starts the count afresh and returns 0, so the next
// call returns 1.
int16_t DemoForm::Count(int column, int32_t id, int32_t function) {
    int16_t count = ++callCount_[column];
    if (count == kSwitchAfterCalls) {
        SwitchToTimer(column, id, function);
        callCount_[column] = 0;
        count = 0;
    }
    return count;
}

// function is the address the timer calls should use, or 0 to keep them coming as events.
void DemoForm::SwitchToTimer(int column, int32_t id, int32_t function) {
    // The 10-second calls are armed before the list tells of them, so that
    // whoever sees the four lines knows the interval is already counting.
    (void)CallThread1(u"ModifyThread", {id, true, int32_t(0), kSwitchedInterval, function});
    formThread_->Run([&] {
        // This also drops the line of the 1000th call, which was written before Count ran.
        list1_[column]->Clear();
        if (observer_.ListCleared) observer_.ListCleared(column);
        for (const char16_t* line : kSwitchedLines) {
            (void)list1_[column]->AddItem(line);
            if (observer_.LineAdded) observer_.LineAdded(column, line);
        }
        list1_[column]->Refresh();
    });
}

// Called by a worker through the function table. tableIndex is the function's own entry, so that
// Count can have the timer calls go to the same function. An identifier without a column writes no
// line and returns 0.
int32_t DemoForm::CountingFunction(char16_t letter, int tableIndex, int32_t id) {
    std::optional<int> column = ColumnOf(id);
    if (!column) return 0;
    WriteLine(*column, u"Func " + std::u16string(1, letter) + u" - Thread " + Decimal(id));
    return Count(*column, id, funcTable_[tableIndex]);
}

// Leaves callCount_ alone, so these calls do not bring the switch at 1000 nearer. With identifier
// 23 the 2 second function writes "Timer 2s.Func - Thread 23" in column 1.
int32_t DemoForm::TimerFunction(std::u16string_view prefix, int32_t id) {
    std::optional<int> column = ColumnOf(id);
    if (column) WriteLine(*column, std::u16string(prefix) + Decimal(id));
    return -1;
}

// The box opens on the calling worker, which waits here until it is closed. It does not go through
// formThread_->Run, so the form thread is not the one waiting.
int32_t DemoForm::ShowModalMessage(int32_t) {
    platform::MessageBox(nullptr, kModalText, u"weftdemo", platform::MB_OK | platform::MB_TOPMOST);
    return -1;
}

// The event's counterpart of CountingFunction. It passes 0 as the function, so after the switch
// the timer calls still arrive as events. The return value goes back through args[1].
int32_t DemoForm::ThreadFunc(int32_t id) {
    std::optional<int> column = ColumnOf(id);
    if (!column) return 0;
    WriteLine(*column, u"Event - Thread " + Decimal(id));
    return Count(*column, id, 0);
}

// Brings the column back to its idle state when its worker has ended, undoing what StartClick set
// up.
void DemoForm::ThreadDone(int32_t id) {
    std::optional<int> column = ColumnOf(id);
    if (!column) return;
    int c = *column;
    callCount_[c] = 0;
    timerToggle_[c] = kFalse;
    formThread_->Run([&] {
        SetCaption(*cmdTxt_[c], kIdleCaption);
        list1_[c]->Clear();
        if (observer_.ListCleared) observer_.ListCleared(c);
        // startedBy_ names the button that started this worker, which need not be the one with the
        // column's number.
        command1_[startedBy_[c]]->SetEnabled(true);
        for (auto* buttons : {&command2_, &command3_, &command4_, &command5_, &command6_}) {
            (*buttons)[c]->SetEnabled(false);
        }
        // Cleared last: FormUnload stops waiting once all three flags are false, so the changes to
        // the controls above must be done by then.
        running_[c] = false;
    });
}

}  // namespace weftdemo
