// The display backend against a real X server.
#include <gtest/gtest.h>

#include "platform/display_backend.h"
#include "platform/x11/tests/x_server.h"

namespace {

using namespace platform;

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(
    new platform::x11::testing::XServerEnvironment(/*windowManager=*/false));

TEST(X11Backend, StartsWhenDisplayNamesARunningServer) {
    ASSERT_FALSE(x11::testing::XServerEnvironment::Server().Display().empty());
    EXPECT_NE(DisplayPresenter(), nullptr);
}

}  // namespace
