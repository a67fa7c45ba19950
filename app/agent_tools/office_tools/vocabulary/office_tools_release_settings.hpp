#pragma once
// The release settings of the pinned office tools package: the values its published archive, manifest
// and code signatures are checked against. They belong to the package, so the build carries them as
// one generated resource (CT_OFFICE_TOOLS_RELEASE_SETTINGS in this folder's CMakeLists.txt); a build
// for which no package was published carries values that nothing matches, so every check fails.
//
// Test builds alone honour CORVANE_TALVO_TEST_OFFICE_TOOLS_RELEASE_SETTINGS: the path of a file of the
// same form, so that tests and `./dev run` install the stand-in package. A release never reads it.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "foundation/json/json_coding.hpp"
#include "platform/environment.hpp"

namespace wayfern {

struct OfficeToolsReleaseSettings {
  std::int64_t archiveSize = -1;
  std::string archiveSHA256;   // 64 lowercase hexadecimal digits, like every digest here
  std::string manifestSHA256;  // of the runtime's "manifest.json"
  std::int64_t manifestEntryCount = 0;
  // The maker's signing team (10 characters) and the raw Ed25519 key, as 64 hexadecimal digits, that
  // signs the runtime's code manifest; the team is the key's team (codeSigningTeamIdentifier).
  std::string teamIdentifier;
  std::string codeSigningPublicKey;
  std::array<std::string, 2> designArchiveSHA256;  // the two design archives shipped in the application
  friend bool operator==(const OfficeToolsReleaseSettings&, const OfficeToolsReleaseSettings&) = default;
};

// The JSON form: an object with the members named as the fields. Decoding fails for a missing member,
// a negative size or count, a digest or key that is not lowercase hexadecimal of its length, or a team
// that is not 10 upper-case letters or digits.
foundation::Json toJSON(const OfficeToolsReleaseSettings& settings);
foundation::Decoded<OfficeToolsReleaseSettings> fromJSON(const foundation::Json& json,
                                                         foundation::JsonTag<OfficeToolsReleaseSettings>);

inline constexpr std::string_view kOfficeToolsTestReleaseSettingsVariable =
    "CORVANE_TALVO_TEST_OFFICE_TOOLS_RELEASE_SETTINGS";

// The settings this build carries, or in a test build those of the override file when the variable is
// set. Fails with what was wrong: an unreadable or malformed override, or a malformed build resource.
std::expected<OfficeToolsReleaseSettings, std::string> officeToolsReleaseSettings(
    const platform::Environment& environment = platform::Environment::process());

// Whether this build honours the override (test builds only).
bool officeToolsReleaseSettingsOverridable();

// The generated resource's text.
std::string_view officeToolsBuildReleaseSettingsText();

}  // namespace wayfern
