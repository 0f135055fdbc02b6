/*
 * Follows a class from registration to a live object: the registration tool runs as a separate
 * process and writes the keys, and the tests then read them and create objects through them. The
 * registry is shared by the tool and the tests, and one test removes the class while another
 * points it at a missing library. A test that needs the probe therefore registers it first. The
 * key descriptions and the tool's exit codes are checked separately.
 */
#include <gtest/gtest.h>

#include "host/classes.h"
#include "host/module.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "probe_fixture.h"

namespace host {
namespace {

using platform::Hive;
using platform::Registry;
using testing::BuildPath;
using testing::RunRegsvr32;

// Has to equal the identifier that the probe library registers, since the key paths below are
// built from it.
const char* kClsid = "{6B1C2F0E-3A55-4C1B-9E1E-5D7A0C9B2E12}";

TEST(Registration, TheToolRegistersTheListedKeysAndUnregistersThem) {
    ASSERT_EQ(RunRegsvr32(BuildPath("lib/probe.dll")), 0);
    std::string cls = std::string("CLSID\\") + kClsid;
    EXPECT_EQ(*Registry::QueryValue(Hive::ClassesRoot, cls, ""), "Probe Class");
    EXPECT_EQ(*Registry::QueryValue(Hive::ClassesRoot, cls + "\\InprocServer32", ""),
              BuildPath("lib/probe.dll"));
    EXPECT_EQ(*Registry::QueryValue(Hive::ClassesRoot, cls + "\\InprocServer32", "ThreadingModel"),
              "Both");
    EXPECT_EQ(*Registry::QueryValue(Hive::ClassesRoot, "ProbeLib.Probe\\CurVer", ""),
              "ProbeLib.Probe.1");
    EXPECT_EQ(*ClsidFromProgId(u"ProbeLib.Probe"), Guid(kClsid));
    // The way back gives the versioned name, the same one CurVer holds, though the lookup above
    // started from the name without a version.
    EXPECT_EQ(*ProgIdFromClsid(Guid(kClsid)), u"ProbeLib.Probe.1");
    EXPECT_TRUE(CreateObject(u"ProbeLib.Probe"));
    EXPECT_TRUE(CreateObject(platform::Utf8ToUtf16(kClsid)));

    ASSERT_EQ(RunRegsvr32("/u " + BuildPath("lib/probe.dll")), 0);
    EXPECT_FALSE(Registry::KeyExists(Hive::ClassesRoot, cls));
    // The programmatic name and the identifier have to fail alike. The status code keeps the
    // precise cause, while the error number is the general one for an object that cannot be
    // created.
    for (const char16_t* name : {u"ProbeLib.Probe", u"{6B1C2F0E-3A55-4C1B-9E1E-5D7A0C9B2E12}"}) {
        Result<ComPtr<IDispatch>> gone = CreateObject(name);
        ASSERT_FALSE(gone);
        EXPECT_EQ(gone.error().scode, REGDB_E_CLASSNOTREG);
        EXPECT_EQ(gone.error().number, kErrCannotCreateObject);
        EXPECT_NE(gone.error().description.find(u"the class is not registered: "),
                  std::u16string::npos);
    }
    // The name leads to the library that holds the class.
    EXPECT_NE(CreateObject(u"ProbeLib.Probe")
                  .error()
                  .description.find(
                      platform::Utf8ToUtf16("run regsvr32 /s " + BuildPath("lib/probe.dll"))),
              std::u16string::npos);
}

// The keys take the class identifier, the control flag and the type library
// from the descriptions of the class and its library, so that a component
// states each once.
TEST(Registration, KeysComeFromTheClassAndLibraryDescriptions) {
    const GUID clsid = Guid("{11111111-2222-3333-4444-555555555555}");
    const GUID libid = Guid("{66666666-7777-8888-9999-AAAAAAAAAAAA}");
    const CoClassInfo control{.name = u"Gauge", .clsid = clsid, .control = true};
    const TypeLibInfo lib{.libid = libid, .majorVersion = 3, .minorVersion = 2};

    ClassKeys keys = KeysOf(control, &lib, {.progId = "Lib.Gauge", .threadingModel = "Both"});
    EXPECT_EQ(keys.clsid, clsid);
    EXPECT_TRUE(keys.control);
    EXPECT_EQ(keys.name, "Lib.Gauge");  // the programmatic name stands for all three
    EXPECT_EQ(keys.versionIndependentProgId, "Lib.Gauge");
    EXPECT_EQ(keys.threadingModel, "Both");
    EXPECT_EQ(keys.typeLib, libid);
    // Major version 3 and minor version 2 are joined with a dot.
    EXPECT_EQ(keys.version, "3.2");

    const CoClassInfo page{.name = u"Page", .clsid = clsid};
    // With namesTypeLib off, the library's identifier and version stay out of the keys even when a
    // library is given, and a null library is accepted. The cast gives both list elements the same
    // type, without which the list's type could not be deduced.
    for (const TypeLibInfo* in : {&lib, static_cast<const TypeLibInfo*>(nullptr)}) {
        ClassKeys pageKeys = KeysOf(page, in,
                                    {.progId = "Lib.Page.1",
                                     .versionIndependentProgId = "Lib.Page",
                                     .name = "Page Class",
                                     .namesTypeLib = false});
        EXPECT_FALSE(pageKeys.control);
        EXPECT_EQ(pageKeys.name, "Page Class");
        EXPECT_EQ(pageKeys.progId, "Lib.Page.1");
        EXPECT_EQ(pageKeys.versionIndependentProgId, "Lib.Page");
        EXPECT_TRUE(pageKeys.typeLib.IsNull());
        EXPECT_EQ(pageKeys.version, "");
    }
}

// The first field also becomes the test's name, so it has to be unique and keep to letters, digits
// and underscores.
struct ToolCase {
    const char* what;
    std::string args;
    int exitCode;
};

void PrintTo(const ToolCase& c, std::ostream* os) {
    *os << c.what;
}

class RegistrationTool : public ::testing::TestWithParam<ToolCase> {};

TEST_P(RegistrationTool, ReportsFailuresByExitCode) {
    EXPECT_EQ(RunRegsvr32(GetParam().args), GetParam().exitCode);
}

// The tool exits with 3 when the library cannot be loaded, 4 when it loads but lacks the entry
// point, and 1 for a wrong command line. RunRegsvr32 itself returns -1 if the tool does not start,
// which matches none of these.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrationTool,
    ::testing::Values(ToolCase{"missing_library", "/nonexistent/x.ocx", 3},
                      ToolCase{"backslash_path", "\\nonexistent\\x.ocx", 3},
                      ToolCase{"no_entry_point", BuildPath("lib/testlibs/libplain.so"), 4},
                      ToolCase{"no_path", "", 1}, ToolCase{"unknown_flag", "/q x", 1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Registration, AClassWhoseLibraryIsGoneFailsToCreate) {
    // Only the library path is replaced, so the class is still found and loading is what fails:
    // the status code differs from that of an unregistered class, but the error number is the
    // same.
    ASSERT_TRUE(Registry::SetValue(Hive::ClassesRoot,
                                   std::string("CLSID\\") + kClsid + "\\InprocServer32", "",
                                   "/nonexistent/probe.dll"));
    Result<ComPtr<IUnknown>> r = CreateInstance(Guid(kClsid));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().scode, CO_E_DLLNOTFOUND);
    EXPECT_EQ(r.error().number, kErrCannotCreateObject);
}

TEST(Registration, TheLibraryCannotUnloadWhileItsObjectsLive) {
    ASSERT_EQ(RunRegsvr32(BuildPath("lib/probe.dll")), 0);
    platform::HMODULE m = platform::LoadLibrary(BuildPath("lib/probe.dll"));
    // The address carries no type, so the cast has to match the exported function's signature.
    auto canUnload =
        reinterpret_cast<HRESULT (*)()>(platform::GetProcAddress(m, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    {
        // The block releases the probe before the second question. Both answers concern the whole
        // library, so another probe still alive in this process would turn the last one into
        // S_FALSE.
        Result<ComPtr<IDispatch>> probe = CreateObject(u"ProbeLib.Probe");
        ASSERT_TRUE(probe);
        EXPECT_EQ(canUnload(), S_FALSE);
    }
    EXPECT_EQ(canUnload(), S_OK);
}

}  // namespace
}  // namespace host
