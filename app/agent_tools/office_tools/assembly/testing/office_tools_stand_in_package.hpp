#pragma once
// Tests only: the maker's stand-in office tools package, written by the package builder in a temporary
// directory with a code-signing key made for the test (so a test may change the package at will), or
// the package the build wrote with the build tree's key; with the release settings that match it.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/agent_tools/office_tools/vocabulary/office_tools_release.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release_settings.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "stand_ins/office_package_builder/office_package_builder.hpp"

namespace wayfern::office_tools_testing {

namespace fs = std::filesystem;

inline constexpr std::string_view kRuntimeLauncherText = stand_ins::kOfficeRuntimeLauncherText;
inline constexpr const char* kAttributeName = stand_ins::kOfficePackageAttributeName.data();
inline constexpr std::string_view kAttributeValue = stand_ins::kOfficePackageAttributeValue;

struct StandInPackage {
  fs::path archive;    // office-tools-<version>-<platform>.tar.xz
  fs::path resources;  // the application's resources of the assembly
  OfficeToolsReleaseSettings settings;
  bool extendedAttribute = false;  // whether "provenance" carries kAttributeName (the file system allowed it)
};

inline OfficeToolsReleaseSettings readReleaseSettings(const fs::path& file) {
  const auto json = foundation::readJson(foundation::testing::readTestFile(file));
  if (!json) throw std::runtime_error("the release settings " + file.string() + " are not JSON");
  auto settings = foundation::decodeJSON<OfficeToolsReleaseSettings>(*json);
  if (!settings) throw std::runtime_error("the release settings " + file.string() + ": " + settings.error().message());
  return *settings;
}

// With `extendedAttribute`, one file carries a user attribute, listed in the manifest, where the file
// system takes one (the package's `extendedAttribute` says whether it did).
inline StandInPackage buildStandInPackage(const fs::path& workspace, bool extendedAttribute = false) {
  const auto maker = generateCodeSigningKeyPair().value();
  const auto built = stand_ins::buildOfficePackage({.output = workspace,
                                                    .platform = std::string(kOfficeToolsPlatform),
                                                    .seed = maker.privateKey,
                                                    .extendedAttribute = extendedAttribute});
  return {built.archive, built.resources, readReleaseSettings(built.settings), built.extendedAttribute};
}

// The package the build wrote (office-tools-package in the build tree), as `./dev run` serves it; whether
// its attribute was taken is not asked.
inline StandInPackage buildsStandInPackage() {
  const fs::path folder = foundation::testing::buildPath("CT_OFFICE_TOOLS_STAND_IN_PACKAGE");
  return {folder / (officeToolsRuntimeDirectoryName() + ".tar.xz"), folder / "resources",
          readReleaseSettings(folder / "release-settings.json"), false};
}

}  // namespace wayfern::office_tools_testing
