/*
 * Describes the probe component as data, with its identity, members, saved properties and events,
 * and runs the shared Conformance tests on it.
 */
#include "host/conformance/conformance.h"

namespace host::conformance {
namespace {

ComponentCase ProbeCase() {
    ComponentCase c;
    c.name = "Probe";
    c.library = "lib/probe.dll";
    c.progId = u"ProbeLib.Probe";
    c.clsid = Guid("{6B1C2F0E-3A55-4C1B-9E1E-5D7A0C9B2E12}");
    // Item has 0, the number Automation reserves for the default member.
    c.members = {{u"Item", 0},  {u"Name", 1},   {u"Add", 2},      {u"Swap", 3},
                 {u"Twice", 4}, {u"Fail", 5},   {u"Describe", 6}, {u"Notify", 7},
                 {u"Scale", 8}, {u"Sum", 9},    {u"Price", 10},   {u"When", 11},
                 {u"Flag", 12}, {u"Dirty", 13}, {u"Digits", 14},  {u"ShellMouse", 15}};
    // Currency counts ten-thousandths, so 12345 is 1.2345.
    c.persisted = {{u"Name", Variant(u"saved")}, {u"Price", Variant(Currency{12345})}};
    c.events = {u"Changed", u"Tick"};
    // The result is dropped, so a failed call is not reported here.
    c.raiseEvent = [](IDispatch* probe) { (void)CallMethod(probe, u"Notify", {Variant(u"x")}); };
    return c;
}

INSTANTIATE_TEST_SUITE_P(Probe, Conformance, ::testing::Values(ProbeCase()), CaseName);

}  // namespace
}  // namespace host::conformance
