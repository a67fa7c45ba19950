#include "app/shared_values/agent_submission_source.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace wayfern {
namespace {

AgentCompanionSubmissionSource notesSource() {
  return AgentCompanionSubmissionSource{
      .activationID = CompanionActivationID{*foundation::Uuid::parse("6B29FC40-CA47-1067-B31D-00DD010662DA")},
      .windowIdentity = WindowIdentity{.windowID = 812, .processID = 4410},
      .applicationDisplayName = "Notes",
      .bundleIdentifier = "org.example.notes",
  };
}

TEST(AgentCompanionSubmissionSource, DiffersWhenAnyFieldDiffers) {
  const struct {
    const char* name;
    std::function<void(AgentCompanionSubmissionSource&)> change;
  } changes[] = {
      {"activation", [](auto& s) { s.activationID.rawValue = foundation::Uuid::random(); }},
      {"window number", [](auto& s) { s.windowIdentity.windowID = 813; }},
      {"process ID", [](auto& s) { s.windowIdentity.processID = 4411; }},
      {"display name", [](auto& s) { s.applicationDisplayName = "notes"; }},
      {"bundle identifier", [](auto& s) { s.bundleIdentifier = "org.example.notes "; }},
  };
  EXPECT_EQ(notesSource(), notesSource());
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    auto changed = notesSource();
    change(changed);
    EXPECT_NE(changed, notesSource());
    EXPECT_NE(AgentSubmissionSourceSnapshot::companion(changed), AgentSubmissionSourceSnapshot::companion(notesSource()));
  }
}

TEST(AgentSubmissionSourceSnapshot, NoneEqualsOnlyNone) {
  const auto none = AgentSubmissionSourceSnapshot::none();
  const auto companion = AgentSubmissionSourceSnapshot::companion(notesSource());
  EXPECT_EQ(none, AgentSubmissionSourceSnapshot::none());
  EXPECT_NE(none, companion);
  EXPECT_EQ(companion, AgentSubmissionSourceSnapshot::companion(notesSource()));
  EXPECT_EQ(none.companionSource(), nullptr);
  ASSERT_NE(companion.companionSource(), nullptr);
  EXPECT_EQ(*companion.companionSource(), notesSource());
}

TEST(AgentSubmissionSourceSnapshot, TelemetryNamesTheEntryPointAndTheApplication) {
  using Properties = std::map<std::string, std::string>;
  const auto withBundle = [](std::string bundle) {
    auto source = notesSource();
    source.bundleIdentifier = std::move(bundle);
    return AgentSubmissionSourceSnapshot::companion(std::move(source));
  };
  const struct {
    const char* name;
    AgentSubmissionSourceSnapshot snapshot;
    std::string entryPoint;
    Properties properties;
  } cases[] = {
      {"no companion", AgentSubmissionSourceSnapshot::none(), "home", {{"entry_point", "home"}}},
      {"the browser",
       withBundle("com.google.Chrome"),
       "companion_browser",
       {{"entry_point", "companion_browser"}, {"app_bundle_id", "com.google.Chrome"}, {"app_name", "Notes"}}},
      {"Google Chrome as this desktop names it",
       withBundle("google-chrome"),
       "companion_browser",
       {{"entry_point", "companion_browser"}, {"app_bundle_id", "google-chrome"}, {"app_name", "Notes"}}},
      {"Google Chrome by its window class",
       withBundle("Google-chrome"),
       "companion_browser",
       {{"entry_point", "companion_browser"}, {"app_bundle_id", "Google-chrome"}, {"app_name", "Notes"}}},
      {"Google Chrome by its program's name",
       withBundle("google-chrome-stable"),
       "companion_browser",
       {{"entry_point", "companion_browser"}, {"app_bundle_id", "google-chrome-stable"}, {"app_name", "Notes"}}},
      {"Debian's chromium, which the browser table gives Chrome for Testing",
       withBundle("chromium"),
       "companion_application",
       {{"entry_point", "companion_application"}, {"app_bundle_id", "chromium"}, {"app_name", "Notes"}}},
      {"the browser's identifier in another case",
       withBundle("com.google.chrome"),
       "companion_application",
       {{"entry_point", "companion_application"}, {"app_bundle_id", "com.google.chrome"}, {"app_name", "Notes"}}},
      {"a longer identifier",
       withBundle("com.google.Chrome.canary"),
       "companion_application",
       {{"entry_point", "companion_application"}, {"app_bundle_id", "com.google.Chrome.canary"}, {"app_name", "Notes"}}},
      {"another application",
       AgentSubmissionSourceSnapshot::companion(notesSource()),
       "companion_application",
       {{"entry_point", "companion_application"}, {"app_bundle_id", "org.example.notes"}, {"app_name", "Notes"}}},
  };
  for (const auto& [name, snapshot, entryPoint, properties] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(snapshot.telemetryEntryPoint(), entryPoint);
    EXPECT_EQ(snapshot.telemetryProperties(), properties);
  }
}

}  // namespace
}  // namespace wayfern
