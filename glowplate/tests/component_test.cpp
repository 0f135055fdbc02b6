// The control as hosts see it: registration, the dual interface and its
// setters, persistence to property bags and streams, the property pages,
// and the control on a form.
#include <gtest/gtest.h>

#include "glowplate/iglowplate.h"
#include "host/conformance/conformance.h"

namespace glowplate {

using host::Variant;

host::conformance::ComponentCase GlowPlateCase() {
    host::conformance::ComponentCase c;
    c.name = "glowPlate";
    c.library = "lib/glowPlate.ocx";
    c.progId = u"glowPlate.glowPlate";
    c.clsid = kClsid;
    // Late-bound callers reach members by these dispatch ids, so changing one breaks them. -501
    // and -504 are the stock ids for back colour and border style; the control's own members run
    // from 1 to 13.
    c.members = {{u"BackColor", -501},  {u"BorderStyle", -504},
                 {u"DigitsTotal", 1},   {u"DigitsAfterComma", 2},
                 {u"Style", 3},         {u"Thickness", 4},
                 {u"Height", 5},        {u"ActiveColor", 6},
                 {u"UnActiveColor", 7}, {u"OffsetLeft", 8},
                 {u"OffsetTop", 9},     {u"ShowLeadingZeros", 10},
                 {u"Text", 11},         {u"SetShowMask", 12},
                 {u"GetShowMask", 13}};
    // Each value differs from the control's default, so a property that is not saved or loaded
    // shows up. The values must also pass their setters unchanged: Thickness and Height are odd
    // because an even one is raised, as 4 becomes 5, and 3 decimals fit into 12 digits. 0x80000008
    // is cast with parentheses because braces would reject the narrowing.
    c.persisted = {{u"DigitsTotal", Variant(int32_t{12})},
                   {u"DigitsAfterComma", Variant(int32_t{3})},
                   {u"ShowLeadingZeros", Variant(int32_t{1})},
                   {u"Text", Variant(u"-3.25")},
                   {u"Style", Variant(int32_t{1})},
                   {u"Thickness", Variant(int32_t{5})},
                   {u"Height", Variant(int32_t{31})},
                   {u"BackColor", Variant(int32_t{0x102030})},
                   {u"ActiveColor", Variant(int32_t(0x80000008u))},
                   {u"UnActiveColor", Variant(int32_t{0x405060})},
                   {u"BorderStyle", Variant(int32_t{2})},
                   {u"OffsetLeft", Variant(int32_t{-4})},
                   {u"OffsetTop", Variant(int32_t{7})}};
    return c;
}

}  // namespace glowplate

namespace host::conformance {
// Stands in host::conformance so that Conformance and CaseName are found without a qualifier.
INSTANTIATE_TEST_SUITE_P(glowPlate, Conformance, ::testing::Values(glowplate::GlowPlateCase()),
                         CaseName);
}  // namespace host::conformance
