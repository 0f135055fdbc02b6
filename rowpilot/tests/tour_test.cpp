// The branchdesk tour runs through its steps and leaves its pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "bar_fixture.h"
#include "rowpilot/tour/tour.h"

namespace rowpilot {
namespace {

TEST(Tour, MovesAddsEditsSavesUndoesAndDeletes) {
    // RunTour creates its ADODB objects by class name and returns 1 when that fails, so the
    // library is registered first.
    testing::Register("lib/adodb.dll");
    const std::string folder = platform::PlatformRoot() + "/tour";
    std::ostringstream out;
    ASSERT_EQ(RunTour(out, folder), 0) << out.str();
    const std::string text = out.str();
    // Searched for as one string, which also checks that both events come in this order, between
    // the step's heading and its texts.
    EXPECT_NE(text.find("step 4: add\n  event AddRecClickBefore\n  event AddRecClickAfter\n  "
                        "shows \"Guild Hall\", \"Chester\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("message \"Press YES to delete current record\" answered yes"),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder + "/branchdesk_8_delete.png"));
}

}  // namespace
}  // namespace rowpilot
