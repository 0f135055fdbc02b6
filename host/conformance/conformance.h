// The conformance suite every hosted component passes: registration with the
// registration tool, creation through the registry, dispatch names and
// identifiers as the type library declares them, a property-bag round trip,
// and event connection.
//
// A component's tests describe it with a ComponentCase and instantiate the
// suite:
//
//     INSTANTIATE_TEST_SUITE_P(Probe, Conformance, ::testing::Values(ProbeCase()),
//                              host::conformance::CaseName);
//
// and link the CMake target `host_conformance`.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/dispatch.h"

namespace host::conformance {

struct ComponentCase {
    std::string name;     // the test name suffix
    std::string library;  // relative to the build folder, e.g. "lib/probe.dll"
    std::u16string progId;
    GUID clsid;
    // Every member of the default interface: name and dispatch identifier.
    std::vector<std::pair<std::u16string, DISPID>> members;
    // Property values that must survive save and load through a property
    // bag; empty for a class that does not persist.
    std::vector<std::pair<std::u16string, Variant>> persisted;
    // The events of the default source interface; empty for none.
    std::vector<std::u16string> events;
    // Makes the object raise at least one event; may be empty.
    std::function<void(IDispatch*)> raiseEvent;
    // A control that takes part in persistence, as every control does, but
    // keeps no properties: saving writes nothing and loading that works.
    bool keepsNoProperties = false;
};

void PrintTo(const ComponentCase& c, std::ostream* os);

class Conformance : public ::testing::TestWithParam<ComponentCase> {};

std::string CaseName(const ::testing::TestParamInfo<ComponentCase>& info);

}  // namespace host::conformance
