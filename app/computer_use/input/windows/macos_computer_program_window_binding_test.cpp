#include "app/computer_use/input/windows/macos_computer_program_window_binding.hpp"

#include <cerrno>

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

struct BindingParseCase {
  const char* name;
  const char* json;
  bool parses;
};

class WindowBindingParseTest : public ::testing::TestWithParam<BindingParseCase> {};

TEST_P(WindowBindingParseTest, ParsesOnlyTheExactForm) {
  const auto value = foundation::readJson(GetParam().json).value();
  EXPECT_EQ(MacOSComputerProgramWindowBinding::fromJSON(value).has_value(), GetParam().parses);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowBindingParseTest,
    ::testing::Values(
        BindingParseCase{"valid", R"({"windowId":4711,"processId":530,"startSeconds":"12","startMicroseconds":"5"})", true},
        BindingParseCase{"plus_sign", R"({"windowId":1,"processId":1,"startSeconds":"+12","startMicroseconds":"0"})", true},
        BindingParseCase{"largest_window", R"({"windowId":4294967295,"processId":2147483647,"startSeconds":"18446744073709551615","startMicroseconds":"0"})", true},
        BindingParseCase{"seconds_as_number", R"({"windowId":1,"processId":1,"startSeconds":12,"startMicroseconds":"0"})", false},
        BindingParseCase{"extra_member", R"({"windowId":1,"processId":1,"startSeconds":"1","startMicroseconds":"0","x":1})", false},
        BindingParseCase{"window_zero", R"({"windowId":0,"processId":1,"startSeconds":"1","startMicroseconds":"0"})", false},
        BindingParseCase{"window_too_large", R"({"windowId":4294967296,"processId":1,"startSeconds":"1","startMicroseconds":"0"})", false},
        BindingParseCase{"negative_seconds", R"({"windowId":1,"processId":1,"startSeconds":"-1","startMicroseconds":"0"})", false},
        BindingParseCase{"empty_seconds", R"({"windowId":1,"processId":1,"startSeconds":"","startMicroseconds":"0"})", false},
        BindingParseCase{"seconds_overflow", R"({"windowId":1,"processId":1,"startSeconds":"18446744073709551616","startMicroseconds":"0"})", false},
        BindingParseCase{"letters", R"({"windowId":1,"processId":1,"startSeconds":"1a","startMicroseconds":"0"})", false},
        BindingParseCase{"not_object", "[]", false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(WindowBindingTest, JsonFormRoundTrips) {
  const MacOSComputerProgramWindowBinding binding{4711, {530, 99, 7}};
  EXPECT_EQ(binding.jsonValue(),
            foundation::readJson(R"({"windowId":4711,"processId":530,"startSeconds":"99","startMicroseconds":"7"})").value());
  EXPECT_EQ(MacOSComputerProgramWindowBinding::fromJSON(binding.jsonValue()), binding);
}

TEST(WindowBindingTest, RestartedOwnerIsRefusedOnlyForTheBoundWindow) {
  const MacOSComputerProgramWindowBinding binding{10, {530, 99, 7}};
  platform::ProcessInstanceIdentity running{530, 120, 0};  // the same pid, started again
  const ProcessIdentityReader read = [&](std::int32_t processID)
      -> std::expected<platform::ProcessInstanceIdentity, platform::ProcessIdentityReadFailure> {
    if (processID != running.processID) return std::unexpected(platform::ProcessIdentityReadFailure{processID, ESRCH});
    return running;
  };
  EXPECT_FALSE(programWindowBindingAllowsOwner(binding, 10, 530, read));
  EXPECT_TRUE(programWindowBindingAllowsOwner(binding, 11, 530, read));
  EXPECT_FALSE(programWindowBindingAllowsOwner(binding, 10, 531, read));
  EXPECT_TRUE(programWindowBindingAllowsOwner(std::nullopt, 10, 531, read));
  running = binding.process;
  EXPECT_TRUE(programWindowBindingAllowsOwner(binding, 10, 530, read));
}

}  // namespace
}  // namespace wayfern
