#include "platform/browser_installation/chrome_installation_inspection.hpp"

#include <algorithm>

#include "platform/browser_installation/chrome_json_file.hpp"
#include "platform/browser_installation/chrome_profile_inspection.hpp"
#include "platform/browser_installation/chrome_profile_names.hpp"

namespace platform {
namespace {

constexpr std::string_view kUserDataOption = "--user-data-dir";

BrowserChromeInstallationEvidence unknown(std::string reason, std::string stage, std::optional<std::string> attempted,
                                          std::vector<std::string> related, const InstallationError* error = nullptr) {
  return {"unknown", "", "", std::move(reason),
          captureInstallationDiagnostic(std::move(stage), std::move(attempted), std::move(related), error)};
}

BrowserChromeInstallationEvidence classified(std::string_view stage, std::optional<std::string> attempted,
                                             std::vector<std::string> related, const InstallationError& error) {
  return unknown(std::string(stage) + std::string(classifyInstallationFailure(error).suffix), std::string(stage),
                 std::move(attempted), std::move(related), &error);
}

bool isValidProfileKey(std::string_view key) {
  return !key.empty() && key != "." && key != ".." && key.find('/') == std::string_view::npos;
}

// Every value of "info_cache" must be an object.
const foundation::JsonObject* profileInfoCache(const foundation::JsonObject& localState) {
  const auto* profile = foundation::findMember(localState, "profile");
  const auto* cache = profile != nullptr ? profile->find("info_cache") : nullptr;
  const auto* entries = cache != nullptr ? cache->ifObject() : nullptr;
  if (entries == nullptr || profile->ifObject() == nullptr) return nullptr;
  const bool allObjects =
      std::ranges::all_of(*entries, [](const auto& entry) { return entry.second.ifObject() != nullptr; });
  return allObjects ? entries : nullptr;
}

}  // namespace

std::expected<std::optional<std::int32_t>, InstallationError> findRunningChromeProcess(
    ProcessTable& processes, const ChromeDistribution& distribution) {
  const auto ids = processes.processIDs();
  if (!ids) return std::unexpected(installationError(installation_error_code::fileReadNoPermission));
  std::optional<std::int32_t> found;
  for (const auto id : *ids) {
    const auto program = processes.executablePath(id);
    if (!program || std::ranges::find(distribution.executables, *program) == distribution.executables.end()) continue;
    if (!isChromeMainProcess(processes, id, distribution)) continue;
    if (found) return std::unexpected(installationError(installation_error_code::fileReadUnknown));
    found = id;
  }
  return found;
}

bool isChromeMainProcess(ProcessTable& processes, std::int32_t processID, const ChromeDistribution& distribution) {
  // A process that ended or hides its arguments or parent is no main process we could inspect.
  const auto arguments = processes.arguments(processID);
  if (!arguments || !isChromeMainProcessArguments(*arguments)) return false;
  const auto parentage = processes.parentage(processID);
  if (!parentage) return false;
  const auto parentProgram = processes.executablePath(parentage->parentProcessID);
  return !parentProgram ||
         std::ranges::find(distribution.executables, *parentProgram) == distribution.executables.end();
}

std::expected<std::vector<std::string>, InstallationError> readProcessArguments(ProcessTable& processes,
                                                                                std::int32_t processID) {
  auto arguments = processes.arguments(processID);
  if (arguments) return std::move(*arguments);
  const bool malformed = arguments.error().kind == ProcessArgumentsFailure::Kind::malformed;
  return std::unexpected(installationError(malformed ? installation_error_code::fileReadCorruptFile
                                                     : installation_error_code::fileReadNoPermission));
}

std::optional<std::string> resolveChromeUserDataDirectory(const std::vector<std::string>& arguments,
                                                          const std::string& defaultDirectory) {
  const auto separate = std::ranges::find(arguments, kUserDataOption);
  if (separate != arguments.end()) {
    const auto value = std::next(separate);
    if (value == arguments.end() || !value->starts_with('/')) return std::nullopt;
    return *value;
  }
  const std::string prefix = std::string(kUserDataOption) + "=";
  const auto joined = std::ranges::find_if(arguments, [&](const std::string& a) { return a.starts_with(prefix); });
  if (joined == arguments.end()) return defaultDirectory;
  auto value = joined->substr(prefix.size());
  if (!value.starts_with('/')) return std::nullopt;
  return value;
}

BrowserChromeInstallationEvidence ChromeInstallationInspection::inspect(
    const ChromeInspectionSourceWindow& source) const {
  const std::string defaultDirectory = defaultUserDataDirectory(distribution).string();
  const std::string defaultLocalState = defaultDirectory + "/Local State";
  const std::string processStage = "chromeProcessInspection";
  if (source.bundleIdentifier && *source.bundleIdentifier != distribution.bundleIdentifier) {
    return unknown("unsupportedChromeDistribution", processStage, std::nullopt, {defaultLocalState});
  }
  std::optional<std::int32_t> processID = source.processIdentifier;
  if (!processID) {
    auto found = findRunningChromeProcess(processes, distribution);
    if (!found) return classified(processStage, std::nullopt, {defaultLocalState}, found.error());
    processID = *found;
  }
  std::string directory = defaultDirectory;
  if (processID) {
    const auto arguments = readProcessArguments(processes, *processID);
    if (!arguments) return classified(processStage, std::nullopt, {defaultLocalState}, arguments.error());
    auto resolved = resolveChromeUserDataDirectory(*arguments, defaultDirectory);
    if (!resolved) return unknown("userDataDirectoryUnavailable", processStage, std::nullopt, {defaultLocalState});
    directory = std::move(*resolved);
  }
  const std::string localStatePath = directory + "/Local State";
  if (source.bundleIdentifier && !source.windowTitle) {
    return unknown("sourceWindowMetadataUnavailable", "sourceWindowMetadata", std::nullopt, {localStatePath});
  }
  const std::string cacheStage = "chromeProfileCache";
  const auto localState = readChromeJSONDictionary(localStatePath);
  if (!localState) return classified(cacheStage, localStatePath, {localStatePath}, localState.error());
  const auto cacheOutcome = [&](std::string reason) {
    return unknown(std::move(reason), cacheStage, localStatePath, {localStatePath});
  };
  const auto* cache = profileInfoCache(*localState);
  if (cache == nullptr) return cacheOutcome("profileCacheUnavailable");
  std::string profileKey;
  std::string displayName;
  if (!source.bundleIdentifier) {
    const auto* profile = foundation::findMember(*localState, "profile");
    const auto* lastUsed = profile->findString("last_used");
    if (lastUsed == nullptr || foundation::findMember(*cache, *lastUsed) == nullptr) {
      return cacheOutcome("defaultProfileUnavailable");
    }
    profileKey = *lastUsed;
    displayName = chromeProfileDisplayName(profileKey, *cache);
  } else {
    auto match = matchChromeProfileByWindowTitle(*source.windowTitle, *cache, distribution.windowTitleProduct);
    if (!match) return cacheOutcome(std::move(match.error()));
    profileKey = std::move(match->profileKey);
    displayName = std::move(match->name);
  }
  if (!isValidProfileKey(profileKey)) return cacheOutcome("profileDirectoryInvalid");
  return inspectChromeProfile(std::filesystem::path(directory) / profileKey, displayName, extensionIdentifier);
}

}  // namespace platform
