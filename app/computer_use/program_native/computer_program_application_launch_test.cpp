#include "app/computer_use/program_native/computer_program_application_launch.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/program_native/testing/native_router_fixture.hpp"

namespace wayfern {
namespace {

using testing::routerJSON;

class ApplicationLaunchTest : public ::testing::Test {
 protected:
  ApplicationLaunchTest() {
    world_.applications.running = {
        {500, "org.example.Editor", "Editor", "/usr/share/applications/org.example.Editor.desktop"},
        {501, "org.example.Viewer", "Twin", "/usr/share/applications/org.example.Viewer.desktop"},
        {502, "org.example.Other", "Twin", std::nullopt},
        {testing::kRouterOwnProcessID, "ai.corvane.talvo", "Corvane Talvo", "/opt/corvane-talvo/ai.corvane.talvo.desktop"}};
    world_.applications.installed = {
        {"org.example.Sheet", "/usr/share/applications/org.example.Sheet.desktop", "Sheet"}};
  }
  ComputerProgramNativeResult resolve(std::string_view identity) {
    return world_.dispatch("resolveApplication", "{\"identity\":\"" + std::string(identity) + "\"}");
  }
  testing::NativeRouterWorld world_;
};

struct LaunchIdentityCase {
  const char* name;
  const char* identity;
  const char* value;
};

class LaunchIdentityTest : public ApplicationLaunchTest, public ::testing::WithParamInterface<LaunchIdentityCase> {};

TEST_P(LaunchIdentityTest, FindsTheApplicationWithoutLaunching) {
  EXPECT_EQ(resolve(GetParam().identity).value, routerJSON(GetParam().value));
  EXPECT_TRUE(world_.applications.launched.empty());
}

constexpr const char* kLaunchSelfRefusal =
    R"({"error":"selfApplicationUnsupported","message":"Computer tools cannot read or operate Corvane Talvo itself. Ask the user to perform this step manually; do not retry through another Computer input or observation method.","actionPerformed":false,"decisionRequired":true})";

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchIdentityTest,
    ::testing::Values(
        LaunchIdentityCase{"running_by_identifier", "org.example.Editor",
                           R"({"bundleIdentifier":"org.example.Editor","displayName":"Editor","path":"/usr/share/applications/org.example.Editor.desktop","wasRunning":true,"appSpecificInstructions":"Save with Control+S."})"},
        LaunchIdentityCase{"running_by_entry_path", "/usr/share/applications/../applications/org.example.Editor.desktop",
                           R"({"bundleIdentifier":"org.example.Editor","displayName":"Editor","path":"/usr/share/applications/org.example.Editor.desktop","wasRunning":true,"appSpecificInstructions":"Save with Control+S."})"},
        LaunchIdentityCase{"two_by_name", "Twin",
                           R"({"error":"appSelectionRequired","identity":"Twin","decisionRequired":true,"matches":[
                              {"bundleIdentifier":"org.example.Viewer","displayName":"Twin","path":"/usr/share/applications/org.example.Viewer.desktop"},
                              {"bundleIdentifier":"org.example.Other","displayName":"Twin","path":null}]})"},
        LaunchIdentityCase{"own_identifier", "ai.corvane.talvo", kLaunchSelfRefusal},
        LaunchIdentityCase{"own_by_path", "/opt/corvane-talvo/ai.corvane.talvo.desktop", kLaunchSelfRefusal},
        LaunchIdentityCase{"missing_path", "/tmp/no-such-file.desktop",
                           R"({"error":"invalidApp","identity":"/tmp/no-such-file.desktop","decisionRequired":true})"},
        LaunchIdentityCase{"path_is_never_an_identifier", "/org.example.Sheet",
                           R"({"error":"invalidApp","identity":"/org.example.Sheet","decisionRequired":true})"},
        LaunchIdentityCase{"unknown", "org.example.Missing",
                           R"({"error":"invalidApp","identity":"org.example.Missing","decisionRequired":true})"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ApplicationLaunchTest, LaunchesAnInstalledApplicationInTheBackground) {
  world_.applications.launchAnswer = ComputerProgramRunningApplication{600, std::nullopt, "Sheet", std::nullopt};
  const auto result = resolve("Sheet");
  EXPECT_EQ(result.value, routerJSON(R"({"bundleIdentifier":"org.example.Sheet","displayName":"Sheet",
                                          "path":"/usr/share/applications/org.example.Sheet.desktop","wasRunning":false})"));
  EXPECT_EQ(world_.applications.launched, std::vector<std::string>{"org.example.Sheet"});
}

TEST_F(ApplicationLaunchTest, LaunchFailuresAndMissingCatalogAreAnswers) {
  world_.applications.launchAnswer = std::unexpected("Failed to execute child process “sheet”: No such file or directory");
  EXPECT_EQ(resolve("org.example.Sheet").value,
            routerJSON(R"({"error":"applicationLaunchFailed","identity":"org.example.Sheet","decisionRequired":true,
                           "cause":"Failed to execute child process “sheet”: No such file or directory"})"));
  world_.router().parts().applicationDescriptions.reset();
  EXPECT_EQ(*resolve("org.example.Editor").value.findString("applicationDescriptionWarning"), "applicationDescriptionsUnavailable");
}

TEST_F(ApplicationLaunchTest, IdentityWithBlanksReachesTheLaunchUntrimmed) {
  world_.applications.installed.push_back({" org.example.Sheet ", "/x/sheet.desktop", std::nullopt});
  world_.applications.launchAnswer = ComputerProgramRunningApplication{600, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(*resolve(" org.example.Sheet ").value.findString("bundleIdentifier"), " org.example.Sheet ");
}

}  // namespace
}  // namespace wayfern
