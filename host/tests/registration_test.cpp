#include <gtest/gtest.h>

#include "host/classes.h"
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
    EXPECT_EQ(*ProgIdFromClsid(Guid(kClsid)), u"ProbeLib.Probe.1");
    EXPECT_TRUE(CreateObject(u"ProbeLib.Probe"));
    EXPECT_TRUE(CreateObject(platform::Utf8ToUtf16(kClsid)));

    ASSERT_EQ(RunRegsvr32("/u " + BuildPath("lib/probe.dll")), 0);
    EXPECT_FALSE(Registry::KeyExists(Hive::ClassesRoot, cls));
    for (const char16_t* name : {u"ProbeLib.Probe", u"{6B1C2F0E-3A55-4C1B-9E1E-5D7A0C9B2E12}"}) {
        Result<ComPtr<IDispatch>> gone = CreateObject(name);
        ASSERT_FALSE(gone);
        EXPECT_EQ(gone.error().scode, REGDB_E_CLASSNOTREG);
        EXPECT_EQ(gone.error().number, kErrCannotCreateObject);
    }
}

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

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrationTool,
    ::testing::Values(ToolCase{"missing_library", "/nonexistent/x.ocx", 3},
                      ToolCase{"backslash_path", "\\nonexistent\\x.ocx", 3},
                      ToolCase{"no_entry_point", BuildPath("lib/testlibs/libplain.so"), 4},
                      ToolCase{"no_path", "", 1}, ToolCase{"unknown_flag", "/q x", 1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Registration, AClassWhoseLibraryIsGoneFailsToCreate) {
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
    auto canUnload =
        reinterpret_cast<HRESULT (*)()>(platform::GetProcAddress(m, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    {
        Result<ComPtr<IDispatch>> probe = CreateObject(u"ProbeLib.Probe");
        ASSERT_TRUE(probe);
        EXPECT_EQ(canUnload(), S_FALSE);
    }
    EXPECT_EQ(canUnload(), S_OK);
}

}  // namespace
}  // namespace host
