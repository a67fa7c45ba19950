#include "platform/browser_installation/chrome_profile_inspection.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <compare>
#include <utility>
#include <vector>

#include "platform/browser_installation/chrome_json_file.hpp"

namespace platform {
namespace {

using Entry = std::optional<foundation::JsonObject>;

// Numbers compare by value whatever their kind; everything else as the JSON model compares it.
std::optional<long double> numberOf(const foundation::Json& value) {
  if (const auto* integer = value.ifInteger()) return static_cast<long double>(*integer);
  if (const auto* unsignedInteger = value.ifUnsignedInteger()) return static_cast<long double>(*unsignedInteger);
  if (const auto* number = value.ifNumber()) return static_cast<long double>(*number);
  return std::nullopt;
}

bool jsonValuesEqual(const foundation::Json& a, const foundation::Json& b);

bool objectsEqual(const foundation::JsonObject& a, const foundation::JsonObject& b) {
  if (a.size() != b.size()) return false;
  for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
    if (left->first != right->first || !jsonValuesEqual(left->second, right->second)) return false;
  }
  return true;
}

bool jsonValuesEqual(const foundation::Json& a, const foundation::Json& b) {
  const auto left = numberOf(a);
  const auto right = numberOf(b);
  if (left || right) return left && right && *left == *right;
  if (a.ifArray() != nullptr && b.ifArray() != nullptr) {
    const auto& x = *a.ifArray();
    const auto& y = *b.ifArray();
    if (x.size() != y.size()) return false;
    for (std::size_t index = 0; index < x.size(); ++index) {
      if (!jsonValuesEqual(x[index], y[index])) return false;
    }
    return true;
  }
  if (a.ifObject() != nullptr && b.ifObject() != nullptr) return objectsEqual(*a.ifObject(), *b.ifObject());
  return a == b;
}

// An integer of either kind that fits a signed 64-bit value; fractions do not count.
std::optional<std::int64_t> integerOf(const foundation::Json* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* integer = value->ifInteger()) return *integer;
  if (const auto* unsignedInteger = value->ifUnsignedInteger()) {
    if (*unsignedInteger <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(*unsignedInteger);
  }
  return std::nullopt;
}

bool isPresentNonEmpty(const Entry& entry) { return entry && !entry->empty(); }

struct Readings {
  Entry preferences;
  Entry securePreferences;
};

// Preferences, then Secure Preferences (absent: an empty object), each with its entry.
std::expected<Readings, InstallationError> readEntries(const std::filesystem::path& preferencesPath,
                                                       const std::filesystem::path& securePath,
                                                       std::string_view identifier) {
  auto preferences = readChromeJSONDictionary(preferencesPath);
  if (!preferences) return std::unexpected(std::move(preferences.error()));
  auto secure = readOptionalChromeJSONDictionary(securePath);
  if (!secure) return std::unexpected(std::move(secure.error()));
  auto preferencesEntry = chromeExtensionSettingsEntry(*preferences, identifier);
  if (!preferencesEntry) return std::unexpected(std::move(preferencesEntry.error()));
  auto secureEntry = chromeExtensionSettingsEntry(secure->value_or(foundation::JsonObject{}), identifier);
  if (!secureEntry) return std::unexpected(std::move(secureEntry.error()));
  return Readings{std::move(*preferencesEntry), std::move(*secureEntry)};
}

bool readingsEqual(const Readings& a, const Readings& b) {
  return chromeExtensionEntriesEqual(a.preferences, b.preferences) &&
         chromeExtensionEntriesEqual(a.securePreferences, b.securePreferences);
}

class ProfileInspection {
 public:
  ProfileInspection(const std::filesystem::path& directory, const std::string& displayName, std::string_view identifier)
      : directory_(directory),
        preferencesPath_(directory / "Preferences"),
        securePath_(directory / "Secure Preferences"),
        displayName_(displayName),
        identifier_(identifier) {}

  BrowserChromeInstallationEvidence run() {
    if (auto unusable = checkDirectory()) return std::move(*unusable);
    stage_ = "profilePreferences";
    auto first = readEntries(preferencesPath_, securePath_, identifier_);
    if (!first) return classified(first.error());
    auto second = readEntries(preferencesPath_, securePath_, identifier_);
    if (!second) return classified(second.error());
    if (!readingsEqual(*first, *second)) return outcome("unknown", "profilePreferencesChangedDuringInspection");
    readings_ = std::move(*first);
    return concludeFromEntry();
  }

 private:
  std::optional<BrowserChromeInstallationEvidence> checkDirectory() {
    stage_ = "profileDirectory";
    struct stat status {};
    if (::stat(directory_.c_str(), &status) != 0) {
      const int error = errno;
      const auto failure = installationErrorFromErrno(error, directory_.string());
      const bool denied = failure.code == installation_error_code::fileReadNoPermission;
      return outcome("unknown", denied ? "profilePreferencesPermissionDenied" : "profileDirectoryUnavailable",
                     &failure);
    }
    if (!S_ISDIR(status.st_mode)) return outcome("unknown", "profileDirectoryUnavailable");
    return std::nullopt;
  }

  BrowserChromeInstallationEvidence concludeFromEntry() {
    const auto& preferences = readings_.preferences;
    const auto& secure = readings_.securePreferences;
    if (isPresentNonEmpty(preferences) && isPresentNonEmpty(secure) &&
        !chromeExtensionEntriesEqual(preferences, secure)) {
      return outcome("reinstall_required", "extensionPreferencesConflict");
    }
    const foundation::JsonObject* entry = isPresentNonEmpty(secure)        ? &*secure
                                          : isPresentNonEmpty(preferences) ? &*preferences
                                                                           : nullptr;
    if (entry == nullptr) {
      if (!preferences && !secure) return outcome("missing", "extensionEntryAbsent");
      return outcome("reinstall_required", "extensionEntryEmpty");
    }
    const auto state = integerOf(foundation::findMember(*entry, "state"));
    if (state == 2) return outcome("missing", "extensionUninstalled");
    const auto* manifest = foundation::findMember(*entry, "manifest");
    const auto* version = manifest != nullptr ? manifest->findString("version") : nullptr;
    const auto meetsMinimum = version != nullptr ? chromeExtensionVersionMeetsMinimum(*version) : std::nullopt;
    if (!meetsMinimum) return outcome("reinstall_required", "extensionVersionInvalid");
    version_ = *version;
    const auto* path = foundation::findString(*entry, "path");
    if (path == nullptr) return outcome("reinstall_required", "extensionPathMissing");
    if (!isExtensionPath(*path)) return outcome("reinstall_required", "extensionPathInvalid");
    stage_ = "extensionFiles";
    if (auto blamed = checkManifest(*path)) return std::move(*blamed);
    if (!*meetsMinimum) return outcome("update_required", "minimumVersion1.0.5");
    return concludeEnablement(*entry);
  }

  bool isExtensionPath(std::string_view path) const {
    const auto slash = path.find('/');
    if (slash == std::string_view::npos) return false;
    const auto first = path.substr(0, slash);
    const auto second = path.substr(slash + 1);
    return first == identifier_ && !second.empty() && second.find('/') == std::string_view::npos && second != "." &&
           second != "..";
  }

  // The manifest's version must be the recorded one; a failure is blamed only on an unchanged record.
  std::optional<BrowserChromeInstallationEvidence> checkManifest(std::string_view path) {
    const auto manifestPath = directory_ / "Extensions" / path / "manifest.json";
    const auto manifest = readChromeJSONDictionary(manifestPath);
    if (manifest) {
      const auto* version = foundation::findString(*manifest, "version");
      if (version != nullptr && *version == version_) return std::nullopt;
    }
    auto again = readEntries(preferencesPath_, securePath_, identifier_);
    if (!again) return classified(again.error());
    if (!readingsEqual(readings_, *again)) {
      version_.clear();
      return outcome("unknown", "profilePreferencesChangedDuringInspection");
    }
    if (!manifest) return classified(manifest.error());
    return outcome("reinstall_required", "extensionManifestMismatch");
  }

  BrowserChromeInstallationEvidence concludeEnablement(const foundation::JsonObject& entry) {
    bool disabled = false;
    if (const auto* reasons = foundation::findMember(entry, "disable_reasons")) {
      if (const auto* list = reasons->ifArray()) {
        for (const auto& reason : *list) {
          const auto value = integerOf(&reason);
          if (!value) return outcome("reinstall_required", "extensionDisableReasonsInvalid");
          disabled = disabled || *value != 0;
        }
      } else if (const auto value = integerOf(reasons)) {
        disabled = *value != 0;
      } else {
        return outcome("reinstall_required", "extensionDisableReasonsInvalid");
      }
    }
    if (const auto* stateMember = foundation::findMember(entry, "state")) {
      const auto state = integerOf(stateMember);
      if (!state || *state < 0 || *state > 2) return outcome("reinstall_required", "extensionStateInvalid");
      disabled = disabled || *state == 0;
    }
    const auto blacklist = integerOf(foundation::findMember(entry, "blacklist_state"));
    disabled = disabled || (blacklist && *blacklist != 0);
    return outcome(disabled ? "disabled" : "installed", "profilePreferences");
  }

  BrowserChromeInstallationEvidence classified(const InstallationError& error) {
    const auto kind = classifyInstallationFailure(error);
    version_.clear();
    return outcome(kind.damage ? "reinstall_required" : "unknown", stage_ + std::string(kind.suffix), &error);
  }

  BrowserChromeInstallationEvidence outcome(std::string status, std::string reason,
                                            const InstallationError* error = nullptr) const {
    return {std::move(status), displayName_, version_, std::move(reason),
            captureInstallationDiagnostic(
                stage_, std::nullopt, {directory_.string(), preferencesPath_.string(), securePath_.string()}, error)};
  }

  const std::filesystem::path directory_;
  const std::filesystem::path preferencesPath_;
  const std::filesystem::path securePath_;
  const std::string displayName_;
  const std::string_view identifier_;
  std::string stage_;
  std::string version_;
  Readings readings_;
};

}  // namespace

BrowserChromeInstallationEvidence inspectChromeProfile(const std::filesystem::path& profileDirectory,
                                                       const std::string& profileDisplayName,
                                                       std::string_view extensionIdentifier) {
  return ProfileInspection(profileDirectory, profileDisplayName, extensionIdentifier).run();
}

std::expected<std::optional<foundation::JsonObject>, InstallationError> chromeExtensionSettingsEntry(
    const foundation::JsonObject& preferences, std::string_view extensionIdentifier) {
  const foundation::JsonObject* level = &preferences;
  for (const std::string_view key :
       {std::string_view("extensions"), std::string_view("settings"), extensionIdentifier}) {
    const auto* member = foundation::findMember(*level, key);
    if (member == nullptr) return std::optional<foundation::JsonObject>();
    level = member->ifObject();
    if (level == nullptr) return std::unexpected(installationError(installation_error_code::fileReadCorruptFile));
  }
  return std::optional<foundation::JsonObject>(*level);
}

bool chromeExtensionEntriesEqual(const std::optional<foundation::JsonObject>& a,
                                 const std::optional<foundation::JsonObject>& b) {
  if (!a || !b) return !a && !b;
  return objectsEqual(*a, *b);
}

std::optional<bool> chromeExtensionVersionMeetsMinimum(std::string_view version) {
  constexpr std::size_t kMaximumPieces = 4;
  constexpr unsigned kMaximumPiece = 65535;
  std::vector<unsigned> pieces;
  for (std::size_t begin = 0;;) {
    const auto end = std::min(version.find('.', begin), version.size());
    const auto piece = version.substr(begin, end - begin);
    unsigned value = 0;
    const auto parsed = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    const bool digitsOnly = !piece.empty() && piece.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digitsOnly || parsed.ec != std::errc{} || value > kMaximumPiece || pieces.size() == kMaximumPieces) {
      return std::nullopt;
    }
    pieces.push_back(value);
    if (end == version.size()) break;
    begin = end + 1;
  }
  pieces.resize(kMaximumPieces, 0);
  const std::vector<unsigned> minimum{1, 0, 5, 0};
  return pieces >= minimum;
}

}  // namespace platform
