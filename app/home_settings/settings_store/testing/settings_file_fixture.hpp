#pragma once
// For the settings tests: a settings file location in a fresh temporary data home, with ways to put a
// file there as an earlier version or the user left it and to read back what was written.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "app/shared_values/resolved_permission_configuration.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern::testing {

class SettingsFileFixture {
 public:
  SettingsFileFixture() : settingsPath_(dataHome_.path() / "Corvane Talvo" / "Settings" / "settings-v1.json") {}

  const std::filesystem::path& dataHome() const { return dataHome_.path(); }
  const std::filesystem::path& settingsPath() const { return settingsPath_; }
  std::filesystem::path settingsDirectory() const { return settingsPath_.parent_path(); }

  // Puts `bytes` at the settings path with `mode`, in directories of mode 0700.
  void placeSettings(std::string_view bytes, ::mode_t mode = 0600) const {
    foundation::testing::writeTestFile(settingsPath_, bytes);
    ::chmod(settingsPath_.parent_path().parent_path().c_str(), 0700);
    ::chmod(settingsPath_.parent_path().c_str(), 0700);
    ::chmod(settingsPath_.c_str(), mode);
  }

  std::string storedBytes() const { return foundation::testing::readTestFile(settingsPath_); }
  foundation::Json storedDocument() const { return foundation::readJson(storedBytes()).value(); }

  // Entries of the settings directory other than the settings file (temporary files left behind).
  int strayEntries() const {
    int count = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(settingsDirectory(), ignored)) {
      if (entry.path() != settingsPath_) ++count;
    }
    return count;
  }

 private:
  foundation::testing::TemporaryDirectory dataHome_;
  std::filesystem::path settingsPath_;
};

// The text of the fixture file written as schema `schemaVersion` would write it.
inline std::string settingsFixtureText(int schemaVersion) {
  return foundation::testing::readTestFile(
      std::filesystem::path(foundation::testing::buildPath("SETTINGS_FIXTURES_DIRECTORY")) /
      ("schema-" + std::to_string(schemaVersion) + ".json"));
}

inline ThreadID threadNamed(std::string_view text) { return ThreadID::initValidatingAppServerValue(text).value(); }

// The fixed configuration of the "request approval" mode.
inline ResolvedPermissionConfiguration requestApprovalConfiguration() {
  return {AgentModeSelection::requestApproval(),
          AgentPermissionSandboxSelection::permissionProfile(AgentPermissionProfileID{":workspace"}),
          AgentApprovalPolicy::onRequest, AgentApprovalsReviewer::user};
}

}  // namespace wayfern::testing
