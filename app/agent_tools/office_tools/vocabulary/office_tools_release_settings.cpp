#include "app/agent_tools/office_tools/vocabulary/office_tools_release_settings.hpp"

#include "foundation/crypto/sha256.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_record.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

// A settings file is a few hundred bytes.
constexpr std::size_t kSettingsFileLimit = 64 * 1024;

bool isTeamIdentifier(std::string_view text) {
  if (text.size() != 10) return false;
  for (const char character : text) {
    if (!((character >= '0' && character <= '9') || (character >= 'A' && character <= 'Z'))) return false;
  }
  return true;
}

struct SettingsRecord {
  std::int64_t archiveSize = 0;
  std::string archiveSHA256;
  std::string manifestSHA256;
  std::int64_t manifestEntryCount = 0;
  std::string teamIdentifier;
  std::string codeSigningPublicKey;
  std::vector<std::string> designArchiveSHA256;
};
FOUNDATION_JSON_RECORD(SettingsRecord, archiveSize, archiveSHA256, manifestSHA256, manifestEntryCount, teamIdentifier,
                       codeSigningPublicKey, designArchiveSHA256)

std::expected<OfficeToolsReleaseSettings, std::string> decodeSettingsText(std::string_view text,
                                                                          std::string_view origin) {
  auto json = foundation::readJson(text);
  if (!json) return std::unexpected(std::string(origin) + ": " + std::string(foundation::describe(json.error())));
  auto settings = foundation::decodeJSON<OfficeToolsReleaseSettings>(*json);
  if (!settings) return std::unexpected(std::string(origin) + ": " + settings.error().message());
  return *settings;
}

}  // namespace

foundation::Json toJSON(const OfficeToolsReleaseSettings& settings) {
  return toJSON(SettingsRecord{settings.archiveSize,
                               settings.archiveSHA256,
                               settings.manifestSHA256,
                               settings.manifestEntryCount,
                               settings.teamIdentifier,
                               settings.codeSigningPublicKey,
                               {settings.designArchiveSHA256.begin(), settings.designArchiveSHA256.end()}});
}

foundation::Decoded<OfficeToolsReleaseSettings> fromJSON(const foundation::Json& json,
                                                         foundation::JsonTag<OfficeToolsReleaseSettings>) {
  FOUNDATION_TRY(record, foundation::decodeJSON<SettingsRecord>(json));
  if (record.archiveSize < 0 && record.archiveSize != -1) {
    return std::unexpected(
        foundation::insideKey(foundation::dataCorrupted("a byte count, or -1 for none"), "archiveSize"));
  }
  if (record.manifestEntryCount < 0) {
    return std::unexpected(foundation::insideKey(foundation::dataCorrupted("a count"), "manifestEntryCount"));
  }
  for (const auto& [value, key] :
       {std::pair{&record.archiveSHA256, "archiveSHA256"}, std::pair{&record.manifestSHA256, "manifestSHA256"},
        std::pair{&record.codeSigningPublicKey, "codeSigningPublicKey"}}) {
    if (!foundation::isSha256Hex(*value)) {
      return std::unexpected(foundation::insideKey(foundation::dataCorrupted("64 lowercase hexadecimal digits"), key));
    }
  }
  if (!isTeamIdentifier(record.teamIdentifier)) {
    return std::unexpected(
        foundation::insideKey(foundation::dataCorrupted("10 upper-case letters or digits"), "teamIdentifier"));
  }
  if (record.designArchiveSHA256.size() != 2 || !foundation::isSha256Hex(record.designArchiveSHA256[0]) ||
      !foundation::isSha256Hex(record.designArchiveSHA256[1])) {
    return std::unexpected(
        foundation::insideKey(foundation::dataCorrupted("two SHA-256 digests"), "designArchiveSHA256"));
  }
  return OfficeToolsReleaseSettings{record.archiveSize,
                                    record.archiveSHA256,
                                    record.manifestSHA256,
                                    record.manifestEntryCount,
                                    record.teamIdentifier,
                                    record.codeSigningPublicKey,
                                    {record.designArchiveSHA256[0], record.designArchiveSHA256[1]}};
}

bool officeToolsReleaseSettingsOverridable() {
#ifdef CT_ALLOW_TEST_OVERRIDES
  return true;
#else
  return false;
#endif
}

std::expected<OfficeToolsReleaseSettings, std::string> officeToolsReleaseSettings(
    const platform::Environment& environment) {
  if (officeToolsReleaseSettingsOverridable()) {
    if (const auto overridePath = environment.value(kOfficeToolsTestReleaseSettingsVariable)) {
      auto contents = foundation::readRegularFile(*overridePath, kSettingsFileLimit);
      if (!contents) return std::unexpected("cannot read the office tools release settings at " + *overridePath);
      return decodeSettingsText(contents->bytes, *overridePath);
    }
  }
  return decodeSettingsText(officeToolsBuildReleaseSettingsText(), "the build's office tools release settings");
}

}  // namespace wayfern
