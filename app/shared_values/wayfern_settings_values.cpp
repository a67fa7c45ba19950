#include "app/shared_values/wayfern_settings_values.hpp"

#include <cstdint>
#include <unordered_set>
#include <utility>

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

foundation::Json toJSON(const WayfernSettingsValues& values) {
  return foundation::JsonObjectWriter()
      .setIfPresent("preferredModelService", values.preferredModelService)
      .setIfPresent("hasShownMenuBarMascotHint", values.hasShownMenuBarMascotHint)
      .setIfPresent("preferredComposerReasoningEffort", values.preferredComposerReasoningEffort)
      .setIfPresent("preferredComposerModelRouteID", values.preferredComposerModelRouteID)
      .setIfPresent("preferredComposerAgentMode", values.preferredComposerAgentMode)
      .setIfPresent("lastAcceptedComposerConfiguration", values.lastAcceptedComposerConfiguration)
      .set("threadPermissionRecoverySnapshots", values.threadPermissionRecoverySnapshots)
      .set("theme", values.theme)
      .set("languagePreference", values.languagePreference)
      .set("globalShortcut", values.globalShortcut)
      .setIfPresent("mascotAppearanceID", values.mascotAppearanceID)
      .setIfPresent("homeMascotAppearanceIDs", values.homeMascotAppearanceIDs)
      .set("hasShownFullscreenMascotHandoffHint", values.hasShownFullscreenMascotHandoffHint)
      .set("isMascotVisible", values.isMascotVisible)
      .set("hasConfirmedMascotHide", values.hasConfirmedMascotHide)
      .done();
}

foundation::Decoded<WayfernSettingsValues> fromJSON(const foundation::Json& json,
                                                    foundation::JsonTag<WayfernSettingsValues>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(preferredModelService, reader.optional<ModelService>("preferredModelService"));
  FOUNDATION_TRY(hasShownMenuBarMascotHint, reader.optional<bool>("hasShownMenuBarMascotHint"));
  FOUNDATION_TRY(preferredComposerReasoningEffort, reader.optional<std::string>("preferredComposerReasoningEffort"));
  FOUNDATION_TRY(preferredComposerModelRouteID, reader.optional<std::string>("preferredComposerModelRouteID"));
  FOUNDATION_TRY(preferredComposerAgentMode, reader.optional<AgentModeSelection>("preferredComposerAgentMode"));
  FOUNDATION_TRY(lastAcceptedComposerConfiguration,
                 reader.optional<LastAcceptedComposerConfiguration>("lastAcceptedComposerConfiguration"));
  FOUNDATION_TRY(threadPermissionRecoverySnapshots,
                 reader.required<std::vector<ThreadPermissionRecoverySnapshot>>("threadPermissionRecoverySnapshots"));
  FOUNDATION_TRY(theme, reader.required<WayfernTheme>("theme"));
  FOUNDATION_TRY(languagePreference, reader.required<WayfernLanguagePreference>("languagePreference"));
  FOUNDATION_TRY(globalShortcut, reader.required<WayfernGlobalShortcut>("globalShortcut"));
  FOUNDATION_TRY(mascotAppearanceID, reader.optional<MascotAppearanceID>("mascotAppearanceID"));
  FOUNDATION_TRY(homeMascotAppearanceIDs, reader.optional<std::vector<MascotAppearanceID>>("homeMascotAppearanceIDs"));
  FOUNDATION_TRY(hasShownFullscreenMascotHandoffHint, reader.required<bool>("hasShownFullscreenMascotHandoffHint"));
  FOUNDATION_TRY(isMascotVisible, reader.required<bool>("isMascotVisible"));
  FOUNDATION_TRY(hasConfirmedMascotHide, reader.required<bool>("hasConfirmedMascotHide"));
  return WayfernSettingsValues{
      .preferredModelService = preferredModelService,
      .hasShownMenuBarMascotHint = hasShownMenuBarMascotHint,
      .preferredComposerReasoningEffort = std::move(preferredComposerReasoningEffort),
      .preferredComposerModelRouteID = std::move(preferredComposerModelRouteID),
      .preferredComposerAgentMode = std::move(preferredComposerAgentMode),
      .lastAcceptedComposerConfiguration = std::move(lastAcceptedComposerConfiguration),
      .threadPermissionRecoverySnapshots = std::move(threadPermissionRecoverySnapshots),
      .theme = theme,
      .languagePreference = languagePreference,
      .globalShortcut = globalShortcut,
      .mascotAppearanceID = std::move(mascotAppearanceID),
      .homeMascotAppearanceIDs = std::move(homeMascotAppearanceIDs),
      .hasShownFullscreenMascotHandoffHint = hasShownFullscreenMascotHandoffHint,
      .isMascotVisible = isMascotVisible,
      .hasConfirmedMascotHide = hasConfirmedMascotHide,
  };
}

}  // namespace wayfern
