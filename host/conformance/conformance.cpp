/*
 * Puts each ComponentCase through four parameterized tests that use the component from outside:
 * registered from its library, created by program identifier, then driven through dispatch and the
 * host interfaces. Each test begins with Register, which runs the registration tool and hands back
 * a new object, so no test relies on another having run before it. A fatal assertion ends only the
 * current test for the current case.
 */
#include "host/conformance/conformance.h"

#include "host/classes.h"
#include "host/events.h"
#include "host/persist.h"
#include "platform/process.h"
#include "platform/text.h"

namespace host::conformance {

// GoogleTest finds this overload by argument-dependent lookup and prints the name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ComponentCase& c, std::ostream* os) {
    *os << c.name;
}

// GoogleTest requires these names to be unique within an instantiation and made of ASCII letters,
// digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<ComponentCase>& info) {
    return info.param.name;
}

namespace {

std::string Build(const std::string& relative) {
    return std::string(SUITE_BUILD_DIR) + "/" + relative;
}

// Gives -1 when the process cannot be started, so a caller that compares with 0 sees that as a
// failure as well.
int Regsvr32(const std::string& args) {
    platform::Result<platform::Process> p =
        platform::Process::Start(Build("bin/regsvr32") + " /s " + args);
    return p ? p->Wait() : -1;
}

std::string Utf8(std::u16string_view s) {
    return platform::Utf16ToUtf8(s);
}

// Uses EXPECT because fatal assertions need a function returning void. A failure is recorded here
// and null comes back, so callers must check the pointer before using it.
ComPtr<IDispatch> Register(const ComponentCase& c) {
    EXPECT_EQ(Regsvr32(Build(c.library)), 0) << c.library;
    Result<ComPtr<IDispatch>> object = CreateObject(c.progId);
    EXPECT_TRUE(object) << Utf8(c.progId) << ": "
                        << (object ? "" : Utf8(object.error().description));
    return object ? *object : nullptr;
}

}  // namespace

TEST_P(Conformance, RegistersCreatesAndUnregisters) {
    const ComponentCase& c = GetParam();
    // The object is a temporary, released before the library is unregistered below.
    ASSERT_TRUE(Register(c));
    Result<GUID> clsid = ClsidFromProgId(c.progId);
    ASSERT_TRUE(clsid);
    EXPECT_EQ(GuidToString(*clsid), GuidToString(c.clsid));
    // CreateObject must also accept the class identifier in text form.
    EXPECT_TRUE(CreateObject(platform::Utf8ToUtf16(GuidToString(c.clsid))));

    ASSERT_EQ(Regsvr32("/u " + Build(c.library)), 0);
    Result<ComPtr<IDispatch>> gone = CreateObject(c.progId);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().scode, REGDB_E_CLASSNOTREG);
    // Registering again brings the class back.
    EXPECT_TRUE(Register(c));
}

TEST_P(Conformance, DispatchNamesAndIdentifiersMatchTheTypeLibrary) {
    const ComponentCase& c = GetParam();
    ComPtr<IDispatch> object = Register(c);
    ASSERT_TRUE(object);
    const InterfaceInfo* info = object->GetTypeInfo();
    ASSERT_NE(info, nullptr);
    for (const auto& [name, id] : c.members) {
        // Lookup ignores case, so the lower-case spelling must give the same identifier.
        for (std::u16string spelled :
             {name, platform::Utf8ToUtf16(platform::ToLowerAscii(Utf8(name)))}) {
            // Reset for each spelling, so an identifier left over from the previous lookup cannot
            // pass for this one.
            DISPID got = DISPID_UNKNOWN;
            EXPECT_EQ(object->GetIDsOfNames(IID_NULL, &spelled, 1, 0, &got), S_OK) << Utf8(spelled);
            EXPECT_EQ(got, id) << Utf8(spelled);
        }
    }
    // The loop above shows that listed names resolve; this one finds members the list omits. A
    // property with a getter and a setter appears here twice, and both entries match its one
    // listed pair.
    for (const MemberInfo& m : info->members) {
        bool listed = false;
        for (const auto& [name, id] : c.members) listed |= name == m.name && id == m.id;
        EXPECT_TRUE(listed) << "member " << Utf8(m.name) << " (" << m.id << ") is not in the list";
    }
    std::u16string nonsense = u"NoSuchMemberAnywhere";
    DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, &nonsense, 1, 0, &id), DISP_E_UNKNOWNNAME);
}

TEST_P(Conformance, PropertiesSurviveAPropertyBagRoundTrip) {
    const ComponentCase& c = GetParam();
    ComPtr<IDispatch> object = Register(c);
    ASSERT_TRUE(object);
    ComPtr<IPersistPropertyBag> persist = object.As<IPersistPropertyBag>();
    if (c.persisted.empty() && c.keepsNoProperties) {
        ASSERT_TRUE(persist);
        ASSERT_EQ(persist->InitNew(), S_OK);
        auto bag = MakeObject<PropertyBag>();
        ASSERT_EQ(persist->Save(bag.get(), true, false), S_OK);
        EXPECT_EQ(bag->size(), 0u) << "it saved properties";
        EXPECT_EQ(persist->Load(bag.get()), S_OK);
        return;
    }
    // A class that persists but lists no properties fails here, so its round trip cannot be
    // skipped unnoticed.
    if (c.persisted.empty()) {
        EXPECT_FALSE(persist) << "the class persists; list properties to check";
        return;
    }
    ASSERT_TRUE(persist);
    // InitNew comes before the puts, since setting up initial values afterwards could overwrite
    // them.
    ASSERT_EQ(persist->InitNew(), S_OK);
    for (const auto& [name, value] : c.persisted)
        ASSERT_TRUE(PutProperty(object.get(), name, value)) << Utf8(name);
    auto bag = MakeObject<PropertyBag>();
    ASSERT_EQ(persist->Save(bag.get(), true, false), S_OK);
    // Through the text form, as a saved form file would go.
    Result<std::string> text = bag->ToText();
    ASSERT_TRUE(text);
    Result<ComPtr<PropertyBag>> reread = PropertyBag::FromText(*text, "saved");
    ASSERT_TRUE(reread);

    // Loading into a second object shows that the values came through the bag. A listed value
    // equal to the class's default proves little, because a new object may already hold it.
    Result<ComPtr<IDispatch>> fresh = CreateObject(c.progId);
    ASSERT_TRUE(fresh);
    ComPtr<IPersistPropertyBag> freshPersist = (*fresh).As<IPersistPropertyBag>();
    // A bag may omit values equal to their defaults, so the defaults must be in place before Load.
    ASSERT_EQ(freshPersist->InitNew(), S_OK);
    ASSERT_EQ(freshPersist->Load(reread->get()), S_OK);
    for (const auto& [name, value] : c.persisted) {
        Result<Variant> got = GetProperty(fresh->get(), name);
        ASSERT_TRUE(got) << Utf8(name);
        EXPECT_EQ(*got, value) << Utf8(name);
    }
}

TEST_P(Conformance, EventSinksConnectAndHearEvents) {
    const ComponentCase& c = GetParam();
    ComPtr<IDispatch> object = Register(c);
    ASSERT_TRUE(object);
    ComPtr<IProvideClassInfo> classInfo = object.As<IProvideClassInfo>();
    ASSERT_TRUE(classInfo);
    const CoClassInfo* cls = classInfo->GetClassInfo();
    ASSERT_NE(cls, nullptr);
    if (c.events.empty()) {
        // No event interface, or one that declares no events.
        if (cls->defaultSource) {
            EXPECT_TRUE(cls->defaultSource->members.empty());
        }
        return;
    }
    ASSERT_NE(cls->defaultSource, nullptr);
    std::vector<std::u16string> declared;
    for (const MemberInfo& m : cls->defaultSource->members) declared.push_back(m.name);
    // The comparison is ordered: the case lists the events in the order they are declared.
    EXPECT_EQ(declared, c.events);

    auto sink = MakeObject<EventSink>(*cls->defaultSource);
    int heard = 0;
    // All handlers share one counter, so the check below shows that some event arrived, not which
    // one.
    for (const std::u16string& e : c.events) sink->On(e, [&](std::span<Variant>) { ++heard; });
    Result<uint32_t> cookie = Advise(object.get(), cls->defaultSource->iid, sink->Unknown());
    ASSERT_TRUE(cookie);
    // Without a raiser, only connecting and disconnecting are tested.
    if (c.raiseEvent) {
        c.raiseEvent(object.get());
        EXPECT_GT(heard, 0);
    }
    ASSERT_TRUE(Unadvise(object.get(), cls->defaultSource->iid, *cookie));
    // The cookie is spent after the first Unadvise, so a second use must be refused.
    Status again = Unadvise(object.get(), cls->defaultSource->iid, *cookie);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().scode, CONNECT_E_NOCONNECTION);
}

}  // namespace host::conformance
