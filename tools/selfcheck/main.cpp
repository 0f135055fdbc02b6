// selfcheck: proves that the platform and the hosting contract work on this
// machine. It registers the test component library, creates an object of it
// through the registry by programmatic name, calls it late-bound, receives
// one of its events, and unregisters it again, printing each step.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/classes.h"
#include "host/events.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

using namespace host;

// The 1 is the exit code: main returns the result of Fail directly.
int Fail(const std::string& step, const std::string& why) {
    std::printf("FAILED: %s: %s\n", step.c_str(), why.c_str());
    return 1;
}

std::string Text(const AutomationError& e) {
    return platform::Utf16ToUtf8(e.description) + " (error " + std::to_string(e.number) + ")";
}

// Looks the entry point up by name and calls it. A library that does not load and an entry point
// that is not found both give -1, which the callers' comparison with S_OK treats as a failure.
int CallEntry(const std::string& library, const char* entry) {
    platform::HMODULE m = platform::LoadLibrary(library);
    if (!m) return -1;
    auto fn = reinterpret_cast<int32_t (*)()>(platform::GetProcAddress(m, entry));
    return fn ? fn() : -1;
}

}  // namespace

int main() {
    // The path starts from the executable's directory, so the working directory does not matter.
    std::string library = platform::ExecutableDirectory() + "/../lib/probe.dll";
    std::printf("platform root: %s\n", platform::PlatformRoot().c_str());
    std::printf("registry file: %s\n", platform::Registry::FilePath().c_str());

    // This has to come first: CreateObject below finds the class by name through the registration
    // made here.
    if (CallEntry(library, "DllRegisterServer") != S_OK) return Fail("register", library);
    std::printf("registered %s\n", library.c_str());

    Result<ComPtr<IDispatch>> probe = CreateObject(u"ProbeLib.Probe");
    if (!probe) return Fail("create ProbeLib.Probe", Text(probe.error()));
    std::printf("created ProbeLib.Probe through the registry\n");

    Result<Variant> sum = CallMethod(probe->get(), u"Add", {Variant(2)});
    if (!sum) return Fail("Add", Text(sum.error()));
    std::printf("Add(2) with the optional b defaulted to 10 = %d\n", sum->I4());

    // ByRef hands over the address of n, so the callee writes into this variable and the printed
    // value is what it left there.
    int32_t n = 21;
    if (!CallMethod(probe->get(), u"Twice", {Variant::ByRef(&n)}))
        return Fail("Twice", "call failed");
    std::printf("Twice(ByRef n = 21) wrote back n = %d\n", n);

    // The object itself names its default event interface, so the sink, Advise and Unadvise all
    // work from the same description.
    const InterfaceInfo* events = (*probe).As<IProvideClassInfo>()->GetClassInfo()->defaultSource;
    auto sink = MakeObject<EventSink>(*events);
    std::u16string heard;
    // The handler is in place before Notify raises the event. args[1] refers to the source's
    // variable, so AssignThrough sends True back, and Notify returns it as its result.
    sink->On(u"Changed", [&](std::span<Variant> args) {
        heard = args[0].Str();
        (void)args[1].AssignThrough(Variant(true));
    });
    // The cookie identifies this connection and is needed to end it with Unadvise.
    Result<uint32_t> cookie = Advise(probe->get(), events->iid, sink->Unknown());
    if (!cookie) return Fail("connect events", Text(cookie.error()));
    Result<Variant> cancelled = CallMethod(probe->get(), u"Notify", {Variant(u"hello")});
    if (!cancelled) return Fail("Notify", Text(cancelled.error()));
    std::printf("event Changed(\"%s\") was handled; the handler's Cancel came back as %s\n",
                platform::Utf16ToUtf8(heard).c_str(), cancelled->Bool() ? "True" : "False");
    (void)Unadvise(probe->get(), events->iid, *cookie);

    // The test is turned round here: a call that succeeds is the failure.
    Result<Variant> bad = CallMethod(probe->get(), u"Item", {Variant(7)});
    if (bad) return Fail("Item(7)", "expected an error");
    std::printf("Item(7) failed as it should: %s\n", Text(bad.error()).c_str());

    // The object is let go before its library is unregistered.
    probe->Reset();
    if (CallEntry(library, "DllUnregisterServer") != S_OK) return Fail("unregister", library);
    // The name that worked above must fail now, which shows that the registration is really gone.
    Result<ComPtr<IDispatch>> gone = CreateObject(u"ProbeLib.Probe");
    if (gone) return Fail("create after unregistering", "the class is still registered");
    std::printf("unregistered; creating again fails: %s\n", Text(gone.error()).c_str());
    std::printf("self-check passed\n");
    return 0;
}
