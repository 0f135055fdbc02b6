// "Desk.Form" as every hosted component: registered by the registration
// tool, created by its programmatic name, its members under their names and
// identifiers, and its events to a connected sink.
#include <gtest/gtest.h>

#include "host/conformance/conformance.h"
#include "runtime/form_class.h"

namespace {

using host::conformance::Conformance;

// Describes the form component to the conformance suite as plain data: where its library is, how
// it is identified, which members and events it must offer and how to make it raise events. The
// suite receives this one case and runs its own tests on it.
host::conformance::ComponentCase DeskFormCase() {
    host::conformance::ComponentCase c;
    c.name = "DeskForm";
    c.library = "lib/deskform.dll";
    c.progId = u"Desk.Form";
    c.clsid = runtime::FormClass::kClsid;
    // The identifiers run from 1 to 28 without a gap. Callers bound early hold the number and not
    // the name, so renumbering a member would break them.
    c.members = {{u"Caption", 1},
                 {u"Left", 2},
                 {u"Top", 3},
                 {u"Width", 4},
                 {u"Height", 5},
                 {u"ScaleWidth", 6},
                 {u"ScaleHeight", 7},
                 {u"BackColor", 8},
                 {u"Visible", 9},
                 {u"hWnd", 10},
                 {u"ActiveControl", 11},
                 {u"Controls", 12},
                 {u"Show", 13},
                 {u"Hide", 14},
                 {u"Unload", 15},
                 {u"Refresh", 16},
                 {u"SaveAsPng", 17},
                 {u"LoadFile", 18},
                 {u"SaveFile", 19},
                 {u"Click", 20},
                 {u"ClickAt", 21},
                 {u"PressKey", 22},
                 {u"PressAccessKey", 23},
                 {u"Type", 24},
                 {u"Name", 25},
                 {u"MouseDown", 26},
                 {u"MouseUp", 27},
                 {u"MouseMove", 28}};
    c.events = {u"Load",    u"Activate", u"Resize",    u"Click",   u"QueryUnload", u"Unload",
                u"KeyDown", u"KeyPress", u"MouseDown", u"MouseUp", u"MouseMove"};
    // Showing the form is what sets its events off. The result is dropped here, so a failed call
    // is not reported at this point.
    c.raiseEvent = [](host::IDispatch* form) { (void)host::CallMethod(form, u"Show", {}); };
    return c;
}

INSTANTIATE_TEST_SUITE_P(DeskForm, Conformance, ::testing::Values(DeskFormCase()),
                         host::conformance::CaseName);

}  // namespace
