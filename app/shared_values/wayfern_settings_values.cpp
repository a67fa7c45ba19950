#include "app/shared_values/wayfern_settings_values.hpp"

#include <cstdint>
#include <unordered_set>
#include <utility>

#include "foundation/json/json_record.hpp"

namespace wayfern {
namespace {

using SettingsFailure = SettingsValidationFailure;

std::expected<std::vector<ThreadPermissionRecoverySnapshot>, SettingsFailure> rebuiltSnapshots(
    const std::vector<ThreadPermissionRecoverySnapshot>& snapshots) {
  std::vector<ThreadPermissionRecoverySnapshot> rebuilt;
  rebuilt.reserve(snapshots.size());
  std::unordered_set<ThreadID> seenThreads;
  for (const auto& snapshot : snapshots) {
    if (!snapshot.workspacePath().starts_with('/')) {
      return std::unexpected(SettingsFailure::threadPermissionSnapshotInvalid(
          ThreadPermissionRecoveryValidationFailure::workspacePathInvalid));
    }
    auto validated = ThreadPermissionRecoverySnapshot::initValidating(
        snapshot.threadID(), WorkspaceLocation::file(snapshot.workspacePath()), snapshot.configuration());
    if (!validated) return std::unexpected(SettingsFailure::threadPermissionSnapshotInvalid(validated.error()));
    if (!seenThreads.insert(snapshot.threadID()).second) {
      return std::unexpected(SettingsFailure::duplicateThreadPermissionSnapshot());
    }
    rebuilt.push_back(std::move(*validated));
  }
  return rebuilt;
}

std::expected<void, SettingsFailure> validateHomeMascots(const std::vector<MascotAppearanceID>& mascots) {
  const auto count = static_cast<std::int64_t>(mascots.size());
  if (count != SettingsFailure::kRequiredHomeMascotAppearanceCount) {
    return std::unexpected(SettingsFailure::invalidHomeMascotAppearanceCount(count));
  }
  const std::unordered_set<MascotAppearanceID> distinct(mascots.begin(), mascots.end());
  if (distinct.size() != mascots.size()) return std::unexpected(SettingsFailure::duplicateHomeMascotAppearance());
  return {};
}

std::expected<void, SettingsFailure> validateOptionalComposerText(SettingsComposerConfigurationField field,
                                                          const std::optional<std::string>& text) {
  if (!text) return {};
  return validateComposerConfigurationField(field, *text);
}

}  // namespace

const WayfernSettingsValues& WayfernSettingsValues::defaultValues() {
  static const WayfernSettingsValues defaults;
  return defaults;
}

std::expected<WayfernSettingsValues, SettingsValidationFailure> WayfernSettingsValues::validate(
    const WayfernSettingsValues& values) {
  auto snapshots = rebuiltSnapshots(values.threadPermissionRecoverySnapshots);
  if (!snapshots) return std::unexpected(snapshots.error());
  if (values.homeMascotAppearanceIDs) {
    if (auto valid = validateHomeMascots(*values.homeMascotAppearanceIDs); !valid) return std::unexpected(valid.error());
  }
  if (auto valid = validateOptionalComposerText(SettingsComposerConfigurationField::modelRouteID,
                                                values.preferredComposerModelRouteID);
      !valid) {
    return std::unexpected(valid.error());
  }
  if (auto valid = validateOptionalComposerText(SettingsComposerConfigurationField::reasoningEffort,
                                                values.preferredComposerReasoningEffort);
      !valid) {
    return std::unexpected(valid.error());
  }
  if (values.lastAcceptedComposerConfiguration) {
    if (auto valid = LastAcceptedComposerConfiguration::validate(*values.lastAcceptedComposerConfiguration); !valid) {
      return std::unexpected(valid.error());
    }
  }
  WayfernSettingsValues result = values;
  result.threadPermissionRecoverySnapshots = std::move(*snapshots);
  return result;
}

FOUNDATION_JSON_RECORD_OUT_OF_LINE(WayfernSettingsValues, preferredModelService, hasShownMenuBarMascotHint,
                                   preferredComposerReasoningEffort, preferredComposerModelRouteID,
                                   preferredComposerAgentMode, lastAcceptedComposerConfiguration,
                                   threadPermissionRecoverySnapshots, theme, languagePreference, globalShortcut,
                                   mascotAppearanceID, homeMascotAppearanceIDs, hasShownFullscreenMascotHandoffHint,
                                   isMascotVisible, hasConfirmedMascotHide)

}  // namespace wayfern
