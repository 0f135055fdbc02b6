/*
 * Tests late-bound calls, type information, events and property bag persistence on the Probe
 * component. A table of cases drives one parameterised test that builds the raw Invoke arguments
 * by hand, so that argument order and error positions are checked exactly. The remaining tests
 * mostly go through the helpers a host would use, such as CallMethod, GetProperty and Advise.
 */
#include "host/dispatch.h"

#include <gtest/gtest.h>

#include "host/events.h"
#include "host/persist.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "probe_fixture.h"

namespace host {
namespace {

using testing::ProbeTest;

// One late-bound call: arguments in declared order, some of them named.
struct CallCase {
    const char* what;
    const char16_t* member;
    uint16_t flags;
    std::vector<Variant> positional;
    std::vector<std::pair<const char16_t*, Variant>> named;
    // From here on the fields have defaults, so a case lists them only as far as the last one it
    // cares about.
    HRESULT status = S_OK;    // what Invoke returns
    Variant result = {};      // when it succeeds
    int32_t errorNumber = 0;  // for DISP_E_EXCEPTION
    // Counts in rgvarg order, which is reversed for positional arguments. In Add(1e10, 1) the
    // first argument overflows and its index is 1; in Add(1, "x") the second one fails and its
    // index is 0.
    uint32_t argError = 0;    // for conversion failures: index into rgvarg
};

// googletest finds this by argument type and prints the case's description in place of its raw
// bytes.
void PrintTo(const CallCase& c, std::ostream* os) {
    *os << c.what;
}

class Calls : public ProbeTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(Calls, DispatchAsDeclared) {
    const CallCase& c = GetParam();
    // The member's name comes first and the argument names after it, so one lookup gives the
    // member's number in ids[0] and that of named argument i in ids[i + 1].
    std::vector<std::u16string> names{c.member};
    for (const auto& [n, v] : c.named) names.push_back(n);
    std::vector<DISPID> ids(names.size());
    ASSERT_EQ(probe_->GetIDsOfNames(IID_NULL, names.data(), names.size(), 0, ids.data()), S_OK);

    // rgvarg holds the named arguments first, then the positional ones last first.
    std::vector<Variant> rgvarg;
    std::vector<DISPID> namedIds;
    // Value and number are added together, because entry i of namedIds has to describe entry i of
    // rgvarg.
    for (size_t i = 0; i < c.named.size(); ++i) {
        rgvarg.push_back(c.named[i].second);
        namedIds.push_back(ids[i + 1]);
    }
    // For Digits with 1 to 7 and i named as 0, rgvarg becomes 0, 7, 6, 5, 4, 3, 2, 1.
    for (auto it = c.positional.rbegin(); it != c.positional.rend(); ++it) rgvarg.push_back(*it);
    DISPPARAMS dp{rgvarg.data(), namedIds.data(), static_cast<uint32_t>(rgvarg.size()),
                  static_cast<uint32_t>(namedIds.size())};
    Variant result;
    EXCEPINFO exception;
    // A value no case expects, so an index that Invoke did not set cannot pass for a correct one.
    uint32_t argError = 99;
    HRESULT hr = probe_->Invoke(ids[0], IID_NULL, 0, c.flags, &dp, &result, &exception, &argError);
    // Stops here on a wrong status, since the checks below each depend on which status came back.
    ASSERT_EQ(hr, c.status);
    if (hr == S_OK) {
        EXPECT_EQ(result, c.result);
    }
    if (hr == DISP_E_EXCEPTION) {
        // The member's own error travels in the exception record, while Invoke itself returns just
        // DISP_E_EXCEPTION. Both the number and the standard text have to survive.
        EXPECT_EQ(ErrorNumberOf(exception.scode), c.errorNumber);
        EXPECT_EQ(exception.description, StandardDescription(c.errorNumber));
    }
    // These two statuses concern a particular argument, so they are the ones for which the index
    // is compared.
    if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW) {
        EXPECT_EQ(argError, c.argError);
    }
}

// Both flags together, as for a call that does not say whether it means a method or a property
// read. Add and Item can thus be called the same way.
constexpr uint16_t kCall = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

// The expected results follow from the probe's declarations. Add(2) is 2 + 10 with the default for
// b, and "4" with 2.5 gives 6 because 2.5 is converted to the integer 2. Spellings such as add and
// B show that names are matched without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Table, Calls,
    ::testing::Values(
        CallCase{"optional argument defaulted", u"Add", kCall, {Variant(2)}, {}, S_OK, Variant(12)},
        CallCase{"both arguments", u"add", kCall, {Variant(2), Variant(3)}, {}, S_OK, Variant(5)},
        CallCase{"missing marker takes the default",
                 u"Add",
                 kCall,
                 {Variant(2), Variant::Missing()},
                 {},
                 S_OK,
                 Variant(12)},
        CallCase{"named argument",
                 u"Add",
                 kCall,
                 {},
                 {{u"B", Variant(1)}, {u"a", Variant(1)}},
                 S_OK,
                 Variant(2)},
        CallCase{"arguments converted",
                 u"Add",
                 kCall,
                 {Variant(u"4"), Variant(2.5)},
                 {},
                 S_OK,
                 Variant(6)},
        CallCase{"required argument missing", u"Add", kCall, {}, {}, DISP_E_PARAMNOTOPTIONAL},
        CallCase{"too many arguments",
                 u"Add",
                 kCall,
                 {Variant(1), Variant(2), Variant(3)},
                 {},
                 DISP_E_BADPARAMCOUNT},
        CallCase{"argument that does not convert",
                 u"Add",
                 kCall,
                 {Variant(1), Variant(u"x")},
                 {},
                 DISP_E_TYPEMISMATCH,
                 {},
                 0,
                 0},
        CallCase{"argument that overflows",
                 u"Add",
                 kCall,
                 {Variant(1e10), Variant(1)},
                 {},
                 DISP_E_OVERFLOW,
                 {},
                 0,
                 1},
        CallCase{"optional without default is missing",
                 u"Describe",
                 kCall,
                 {},
                 {},
                 S_OK,
                 Variant(u"missing")},
        CallCase{"variant argument keeps its type",
                 u"Describe",
                 kCall,
                 {Variant(int16_t(3))},
                 {},
                 S_OK,
                 Variant(u"Integer:3")},
        CallCase{"default member", u"Item", kCall, {Variant(1)}, {}, S_OK, Variant(u"one")},
        CallCase{
            "error from the member", u"Item", kCall, {Variant(5)}, {}, DISP_E_EXCEPTION, {}, 9},
        CallCase{
            "raised error number", u"Fail", kCall, {Variant(53)}, {}, DISP_E_EXCEPTION, {}, 53},
        CallCase{"indexed property",
                 u"Scale",
                 DISPATCH_PROPERTYGET,
                 {Variant(3)},
                 {},
                 S_OK,
                 Variant(1.0)},
        CallCase{"array argument",
                 u"Sum",
                 kCall,
                 {Variant(SafeArray{VT_VARIANT, 0, {Variant(1), Variant(2.5), Variant(u"3")}})},
                 {},
                 S_OK,
                 Variant(6.5)},
        CallCase{"not an array", u"Sum", kCall, {Variant(1)}, {}, DISP_E_EXCEPTION, {}, 13},
        CallCase{
            "nine arguments, two defaulted",
            u"Digits",
            kCall,
            {Variant(1), Variant(2), Variant(3), Variant(4), Variant(5), Variant(6), Variant(7)},
            {},
            S_OK,
            Variant(u"123456789")},
        CallCase{
            "nine arguments, the last named",
            u"Digits",
            kCall,
            {Variant(1), Variant(2), Variant(3), Variant(4), Variant(5), Variant(6), Variant(7)},
            {{u"i", Variant(0)}},
            S_OK,
            Variant(u"123456780")},
        CallCase{"nine arguments, the ninth does not convert",
                 u"Digits",
                 kCall,
                 {Variant(1), Variant(2), Variant(3), Variant(4), Variant(5), Variant(6),
                  Variant(7), Variant(8), Variant(u"x")},
                 {},
                 DISP_E_TYPEMISMATCH,
                 {},
                 0,
                 0}),
    [](const auto& info) {
        // Builds the test's name from the description, so "named argument" becomes named_argument.
        // googletest refuses spaces, punctuation and duplicates in such names, so two descriptions
        // must differ in more than punctuation.
        std::string n = info.param.what;
        // The cast keeps a negative char away from isalnum, whose behaviour would be undefined for
        // it.
        for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return n;
    });

// One unknown name makes the whole lookup fail, yet the known one still gets its number: 2 is the
// number of Add in the probe's table. Through CallMethod the same situation appears as a run time
// error number.
TEST_F(ProbeTest, UnknownNamesAreReported) {
    std::u16string names[] = {u"Add", u"nope"};
    DISPID ids[2];
    EXPECT_EQ(probe_->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    Result<Variant> r = CallMethod(probe_.get(), u"NoSuchMember");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().number, kErrNoSuchMember);
}

TEST_F(ProbeTest, ByReferenceArgumentsAreWrittenBack) {
    int32_t n = 21;
    // The argument refers to n itself, so the doubled value, 2 * 21 = 42, is seen here without
    // looking at any result.
    ASSERT_TRUE(CallMethod(probe_.get(), u"Twice", {Variant::ByRef(&n)}));
    EXPECT_EQ(n, 42);

    // Different types on purpose: after the swap each variable must have taken over the other's
    // type as well as its value.
    Variant a(u"left"), b(7);
    ASSERT_TRUE(CallMethod(probe_.get(), u"Swap", {Variant::ByRef(&a), Variant::ByRef(&b)}));
    EXPECT_EQ(a, Variant(7));
    EXPECT_EQ(b, Variant(u"left"));

    // A by-value argument for a by-reference parameter is fine; nothing comes back.
    EXPECT_TRUE(CallMethod(probe_.get(), u"Twice", {Variant(5)}));
}

// Checks the argument order through CallMethod, which takes the arguments as declared and needs no
// reversing by the caller.
TEST_F(ProbeTest, CallsKeepTheDeclaredOrderOfManyArguments) {
    std::vector<Variant> nine;
    for (int32_t n = 1; n <= 9; ++n) nine.push_back(Variant(n));
    EXPECT_EQ(*CallMethod(probe_.get(), u"Digits", nine), Variant(u"123456789"));
    // Without the ninth argument the default 9 steps in, so the text stays the same.
    nine.resize(8);
    EXPECT_EQ(*CallMethod(probe_.get(), u"Digits", nine), Variant(u"123456789"));
    // Now d to g are missing too, and they have no defaults.
    nine.resize(3);
    Result<Variant> tooFew = CallMethod(probe_.get(), u"Digits", nine);
    ASSERT_FALSE(tooFew);
    EXPECT_EQ(tooFew.error().number, 449) << "a required argument is missing";
}

// Values arrive in other types than the properties have, and the getters must return them in the
// declared type.
TEST_F(ProbeTest, PropertiesPutAndGetWithConversions) {
    ASSERT_TRUE(PutProperty(probe_.get(), u"Name", Variant(u"renamed")));
    EXPECT_EQ(*GetProperty(probe_.get(), u"NAME"), Variant(u"renamed"));
    // The value comes first and the index in the list after it. The text "2.5" is stored as a
    // double.
    ASSERT_TRUE(PutProperty(probe_.get(), u"Scale", Variant(u"2.5"), {Variant(0)}));
    EXPECT_EQ(*GetProperty(probe_.get(), u"Scale", {Variant(0)}), Variant(2.5));
    // The probe has four scale factors, so index 9 is refused by the setter.
    EXPECT_EQ(PutProperty(probe_.get(), u"Scale", Variant(1.0), {Variant(9)}).error().number,
              kErrSubscriptOutOfRange);
    // A Currency counts ten-thousandths: 12.34567 is 123456.7 of them, rounded to 123457.
    ASSERT_TRUE(PutProperty(probe_.get(), u"Price", Variant(12.34567)));
    EXPECT_EQ(*GetProperty(probe_.get(), u"Price"), Variant(Currency{123457}));
    ASSERT_TRUE(PutProperty(probe_.get(), u"Flag", Variant(1)));
    EXPECT_EQ(*GetProperty(probe_.get(), u"Flag"), Variant(true));
}

// Reads the descriptions the probe publishes about itself, which come from the same table that its
// calls go through.
TEST_F(ProbeTest, TypeInformationDescribesTheMembers) {
    const InterfaceInfo* info = probe_->GetTypeInfo();
    ASSERT_NE(info, nullptr);
    const MemberInfo* add = info->FindByName(u"add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->help, u"method Add");
    ASSERT_EQ(add->params.size(), 2u);
    EXPECT_EQ(add->params[1].name, u"b");
    EXPECT_TRUE(add->params[1].optional);
    EXPECT_EQ(*add->params[1].defaultValue, Variant(10));
    // A C++ reference parameter, int32_t&, is described as its type with the by-reference flag
    // added.
    EXPECT_EQ(info->FindByName(u"Twice")->params[0].type, VT_I4 | VT_BYREF);
    const CoClassInfo* cls = probe_.As<IProvideClassInfo>()->GetClassInfo();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->defaultSource->name, u"__Probe");
}

class ProbeEvents : public ProbeTest {
  protected:
    // Gets the event interface the way a client would, from the class information of the object,
    // as the probe's own description of it is not visible here.
    const InterfaceInfo& Events() {
        return *probe_.As<IProvideClassInfo>()->GetClassInfo()->defaultSource;
    }
};

// Two sinks are connected, and both must hear the event in the order they connected. The second
// one cancels, which has to reach the return value of Notify.
TEST_F(ProbeEvents, EverySinkHearsTheEventInTurnAndByRefArgumentsComeBack) {
    std::vector<std::string> order;
    auto first = MakeObject<EventSink>(Events());
    // The handlers refer to the local order, so they may run only while this test does.
    first->On(u"Changed", [&](std::span<Variant> a) {
        order.push_back("first:" + platform::Utf16ToUtf8(a[0].Str()));
    });
    auto second = MakeObject<EventSink>(Events());
    second->On(u"Changed", [&](std::span<Variant> a) {
        order.push_back("second");
        // Writes through the reference to the flag inside Notify. A failing assertion here leaves
        // just the handler, not the test.
        ASSERT_TRUE(a[1].AssignThrough(Variant(true)));
    });
    Result<uint32_t> c1 = Advise(probe_.get(), Events().iid, first->Unknown());
    Result<uint32_t> c2 = Advise(probe_.get(), Events().iid, second->Unknown());
    ASSERT_TRUE(c1 && c2);

    EXPECT_EQ(*CallMethod(probe_.get(), u"Notify", {Variant(u"x")}), Variant(true));
    EXPECT_EQ(order, (std::vector<std::string>{"first:x", "second"}));

    // With the cancelling sink gone, Notify returns false again, since it starts with a fresh flag
    // on each call.
    ASSERT_TRUE(Unadvise(probe_.get(), Events().iid, *c2));
    EXPECT_EQ(*CallMethod(probe_.get(), u"Notify", {Variant(u"y")}), Variant(false));
    // A connection number is good for one disconnect; the second attempt finds no connection.
    EXPECT_EQ(Unadvise(probe_.get(), Events().iid, *c2).error().scode, CONNECT_E_NOCONNECTION);
}

// Connecting must fail at once for an object that could not receive the events, instead of failing
// later when one is raised.
TEST_F(ProbeEvents, ASinkWithoutTheEventInterfaceCannotConnect) {
    auto foreign = MakeObject<ConnectionPoint>(Events());  // an object with no event interface
    Result<uint32_t> c = Advise(probe_.get(), Events().iid, foreign->Unknown());
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().scode, CONNECT_E_CANNOTCONNECT);
}

// Follows the two persisted properties from one probe through a bag and a file into another, then
// checks refused values, the dirty flag and defaults. The later parts build on the state the
// earlier ones leave in the second probe.
TEST_F(ProbeTest, PropertiesRoundTripThroughABagFile) {
    // The quotation marks inside the name test that the file format can carry them.
    ASSERT_TRUE(PutProperty(probe_.get(), u"Name", Variant(u"saved \"name\"")));
    ASSERT_TRUE(PutProperty(probe_.get(), u"Price", Variant(Currency{15000})));
    auto persist = probe_.As<IPersistPropertyBag>();
    auto bag = MakeObject<PropertyBag>();
    ASSERT_EQ(persist->Save(bag.get(), true, false), S_OK);
    std::string path = platform::PlatformRoot() + "/form.bag";
    ASSERT_TRUE(bag->SaveToFile(path));

    // A second object starts with its defaults, so the values found in it must have come from the
    // file.
    Result<ComPtr<IDispatch>> other = CreateObject(u"ProbeLib.Probe");
    ASSERT_TRUE(other);
    Result<ComPtr<PropertyBag>> loaded = PropertyBag::LoadFromFile(path);
    ASSERT_TRUE(loaded);
    ASSERT_EQ((*other).As<IPersistPropertyBag>()->Load(loaded->get()), S_OK);
    EXPECT_EQ(*GetProperty(other->get(), u"Name"), Variant(u"saved \"name\""));
    EXPECT_EQ(*GetProperty(other->get(), u"Price"), Variant(Currency{15000}));

    // Loading applies values through the setters: a rejected value is left out.
    auto rejected = MakeObject<PropertyBag>();
    // The setter refuses negative prices before storing anything, so the price loaded earlier,
    // 15000 ten-thousandths or 1.5, is still there afterwards.
    rejected->Write(u"Price", Variant(-5.0));
    rejected->Write(u"Name", Variant(u"kept"));
    EXPECT_NE((*other).As<IPersistPropertyBag>()->Load(rejected.get()), S_OK);
    EXPECT_EQ(*GetProperty(other->get(), u"Name"), Variant(u"kept"));
    EXPECT_EQ(*GetProperty(other->get(), u"Price"), Variant(Currency{15000}));

    // Setters mark the object as needing saving; a save that clears the flag clears it.
    EXPECT_EQ(*GetProperty(other->get(), u"Dirty"), Variant(true));
    // The contents of this temporary bag do not matter; the save is made for its second argument,
    // which asks for the flag to be cleared.
    ASSERT_EQ(
        (*other).As<IPersistPropertyBag>()->Save(MakeObject<PropertyBag>().get(), true, false),
        S_OK);
    EXPECT_EQ(*GetProperty(other->get(), u"Dirty"), Variant(false));

    // Defaults are left out of the bag.
    auto defaults = MakeObject<PropertyBag>();
    // InitNew has to bring Name back from "kept" and Price back from 1.5, otherwise the bag saved
    // next would not be empty.
    ASSERT_EQ((*other).As<IPersistPropertyBag>()->InitNew(), S_OK);
    ASSERT_EQ((*other).As<IPersistPropertyBag>()->Save(defaults.get(), true, false), S_OK);
    EXPECT_EQ(defaults->size(), 0u);
}

}  // namespace
}  // namespace host
