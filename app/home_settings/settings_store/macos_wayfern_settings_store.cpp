#include "app/home_settings/settings_store/macos_wayfern_settings_store.hpp"

#include <utility>

#include "app/home_settings/settings_store/thread_permission_recovery_list.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

MacOSWayfernSettingsStore::MacOSWayfernSettingsStore(const boost::asio::any_io_executor& executor, SettingsFile file,
                                                     std::shared_ptr<const ConversationHistoryThreadPresence> presence)
    : Actor(executor), file_(std::move(file)), presence_(std::move(presence)) {
  if (!presence_) foundation::contractViolation("MacOSWayfernSettingsStore needs the history's thread presence");
}

boost::asio::awaitable<SettingsStoreResult> MacOSWayfernSettingsStore::currentSnapshot() {
  return onStrand([this]() -> boost::asio::awaitable<SettingsStoreResult> { co_return currentSnapshotNow(); });
}

boost::asio::awaitable<SettingsStoreResult> MacOSWayfernSettingsStore::setPreferredModelService(
    SettingsRevision expectedRevision, ModelService service) {
  return replaceField(expectedRevision, &WayfernSettingsValues::preferredModelService, std::optional(service));
}

boost::asio::awaitable<SettingsStoreResult> MacOSWayfernSettingsStore::markMenuBarMascotHintShown(
    SettingsRevision expectedRevision) {
  return update(expectedRevision, [](WayfernSettingsValues values) -> ValuesChange {
    if (values.hasShownMenuBarMascotHint == true) return std::nullopt;
    values.hasShownMenuBarMascotHint = true;
    return values;
  });
}

boost::asio::awaitable<SettingsStoreResult> MacOSWayfernSettingsStore::acceptComposerConfiguration(
    SettingsRevision expectedRevision, LastAcceptedComposerConfiguration configuration, ThreadID threadID,
    std::string workspacePath, ResolvedPermissionConfiguration permissionConfiguration) {
  return update(
      expectedRevision,
      [this, configuration = std::move(configuration), threadID = std::move(threadID),
       workspacePath = std::move(workspacePath),
       permissionConfiguration = std::move(permissionConfiguration)](WayfernSettingsValues values) -> ValuesChange {
        auto accepted = LastAcceptedComposerConfiguration::validate(configuration);
        if (!accepted) return std::unexpected(SettingsStoreFailure::validation(accepted.error()));
        auto snapshots = upsertThreadPermissionRecoverySnapshot(values.threadPermissionRecoverySnapshots, threadID,
                                                                workspacePath, permissionConfiguration, *presence_);
        if (!snapshots) return std::unexpected(snapshots.error());
        values.lastAcceptedComposerConfiguration = std::move(*accepted);
        values.threadPermissionRecoverySnapshots = std::move(*snapshots);
        return values;
      },
      WriteBound::recoveryRecord);
}

boost::asio::awaitable<SettingsStoreResult> MacOSWayfernSettingsStore::setComposerModelPreferences(
    SettingsRevision expectedRevision, std::optional<std::string> modelRouteID,
    std::optional<std::string> reasoningEffort) {
  return update(expectedRevision, [modelRouteID = std::move(modelRouteID),
                                   reasoningEffort = std::move(reasoningEffort)](WayfernSettingsValues values) -> ValuesChange {
    values.preferredComposerModelRouteID = modelRouteID;
    values.preferredComposerReasoningEffort = reasoningEffort;
    return values;
  });
}

boost::asio::awaitable<SettingsStoreResult> MacOSWayfernSettingsStore::setPreferredComposerAgentMode(
    SettingsRevision expectedRevision, std::optional<AgentModeSelection> agentMode) {
  return replaceField(expectedRevision, &WayfernSettingsValues::preferredComposerAgentMode, std::move(agentMode));
}

boost::asio::awaitable<SettingsStoreResult> MacOSWayfernSettingsStore::recordThreadPermissionRecoverySnapshot(
    SettingsRevision expectedRevision, ThreadID threadID, std::string workspacePath,
    ResolvedPermissionConfiguration permissionConfiguration) {
  return update(
      expectedRevision,
      [this, threadID = std::move(threadID), workspacePath = std::move(workspacePath),
       permissionConfiguration = std::move(permissionConfiguration)](WayfernSettingsValues values) -> ValuesChange {
        auto snapshots = upsertThreadPermissionRecoverySnapshot(values.threadPermissionRecoverySnapshots, threadID,
                                                                workspacePath, permissionConfiguration, *presence_);
        if (!snapshots) return std::unexpected(snapshots.error());
        values.threadPermissionRecoverySnapshots = std::move(*snapshots);
        return values;
      },
      WriteBound::recoveryRecord);
}

boost::asio::awaitable<SettingsStoreResult> MacOSWayfernSettingsStore::setTheme(SettingsRevision expectedRevision,
                                                                                WayfernTheme theme) {
  return replaceField(expectedRevision, &WayfernSettingsValues::theme, theme);
}

boost::asio::awaitable<SettingsStoreResult> MacOSWayfernSettingsStore::setLanguagePreference(
    SettingsRevision expectedRevision, WayfernLanguagePreference preference) {
  return replaceField(expectedRevision, &WayfernSettingsValues::languagePreference, preference);
}

boost::asio::awaitable<SettingsStoreResult> MacOSWayfernSettingsStore::setGlobalShortcut(
    SettingsRevision expectedRevision, WayfernGlobalShortcut shortcut) {
  return replaceField(expectedRevision, &WayfernSettingsValues::globalShortcut, shortcut);
}

boost::asio::awaitable<SettingsStoreResult> MacOSWayfernSettingsStore::setMascotAppearances(
    SettingsRevision expectedRevision, std::optional<MascotAppearanceID> appearanceID,
    std::optional<std::vector<MascotAppearanceID>> homeAppearanceIDs) {
  return update(expectedRevision, [appearanceID = std::move(appearanceID),
                                   homeAppearanceIDs = std::move(homeAppearanceIDs)](WayfernSettingsValues values) -> ValuesChange {
    values.mascotAppearanceID = appearanceID;
    values.homeMascotAppearanceIDs = homeAppearanceIDs;
    return values;
  });
}

boost::asio::awaitable<SettingsStoreResult> MacOSWayfernSettingsStore::markFullscreenMascotHandoffHintShown(
    SettingsRevision expectedRevision) {
  return update(expectedRevision, [](WayfernSettingsValues values) -> ValuesChange {
    if (values.hasShownFullscreenMascotHandoffHint) return std::nullopt;
    values.hasShownFullscreenMascotHandoffHint = true;
    return values;
  });
}

boost::asio::awaitable<SettingsStoreResult> MacOSWayfernSettingsStore::setMascotVisibility(
    SettingsRevision expectedRevision, bool isVisible, bool confirmHide) {
  return update(expectedRevision, [isVisible, confirmHide](WayfernSettingsValues values) -> ValuesChange {
    const bool confirmsNewly = confirmHide && !values.hasConfirmedMascotHide;
    if (values.isMascotVisible == isVisible && !confirmsNewly) return std::nullopt;
    values.isMascotVisible = isVisible;
    values.hasConfirmedMascotHide = values.hasConfirmedMascotHide || confirmHide;
    return values;
  });
}

boost::asio::awaitable<SettingsStoreResult> MacOSWayfernSettingsStore::update(SettingsRevision expectedRevision,
                                                                              ChangeOfValues change, WriteBound bound) {
  return onStrand([this, expectedRevision, change = std::move(change),
                   bound]() -> boost::asio::awaitable<SettingsStoreResult> {
    co_return updateNow(expectedRevision, change, bound);
  });
}

SettingsStoreResult MacOSWayfernSettingsStore::currentSnapshotNow() {
  auto cached = cachedOrLoadedSnapshot();
  if (!cached) return std::unexpected(cached.error());
  return **cached;
}

std::expected<const WayfernSettingsSnapshot*, SettingsStoreFailure>
MacOSWayfernSettingsStore::cachedOrLoadedSnapshot() {
  requireOwnStrand();
  if (!cachedSnapshot_) {
    auto loaded = file_.loadFromDisk();
    if (!loaded) return std::unexpected(loaded.error());
    cachedSnapshot_ = std::move(*loaded);
  }
  return &*cachedSnapshot_;
}

SettingsStoreResult MacOSWayfernSettingsStore::updateNow(SettingsRevision expectedRevision,
                                                         const ChangeOfValues& change, WriteBound bound) {
  // The cached snapshot itself, not a copy: an update reads it and replaces it only once written.
  auto cached = cachedOrLoadedSnapshot();
  if (!cached) return std::unexpected(cached.error());
  const WayfernSettingsSnapshot& current = **cached;
  if (expectedRevision != current.revision) {
    return std::unexpected(SettingsStoreFailure::revisionConflict(expectedRevision, current.revision));
  }
  auto changed = change(current.values);
  if (!changed) return std::unexpected(changed.error());
  if (!*changed) return current;
  // Every write is checked whole, so the store never writes a file its own loader would refuse.
  auto validated = WayfernSettingsValues::validate(**changed);
  if (!validated) return std::unexpected(SettingsStoreFailure::validation(validated.error()));
  return persist(std::move(*validated), current, bound);
}

SettingsStoreResult MacOSWayfernSettingsStore::persist(WayfernSettingsValues values,
                                                       const WayfernSettingsSnapshot& current, WriteBound bound) {
  // A file of an older schema may hold no preferred model service; its first write records the default.
  if (!values.preferredModelService) values.preferredModelService = ModelService::corvane;
  const auto next = current.revision.advanced();
  if (!next) return std::unexpected(next.error());
  WayfernSettingsSnapshot written{*next, std::move(values)};
  auto bytes = file_.checkedEnvelope(encoder_.encode(written));
  if (!bytes) return std::unexpected(bytes.error());
  if (bound == WriteBound::recoveryRecord && bytes->size() > kMaximumSettingsBytesAfterRecoveryRecord) {
    return std::unexpected(SettingsStoreFailure::threadPermissionSnapshotLimitReached());
  }
  if (auto replaced = file_.writeEncoded(*bytes); !replaced) return std::unexpected(replaced.error());
  cachedSnapshot_ = written;
  return written;
}

}  // namespace wayfern
