#include "app/home_settings/settings_store/legacy_settings_envelope.hpp"

#include <string>
#include <vector>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

// Which of the keys that changed over time a schema's values reader knows.
struct LegacySettingsKeys {
  bool preferredComposerModelRouteID;
  bool preferredComposerAgentMode;
  bool languagePreference;
  bool globalShortcut;
  bool hasShownFullscreenMascotHandoffHint;
};

LegacySettingsKeys keysOfSchema(std::uint64_t schemaVersion) {
  return {
      .preferredComposerModelRouteID = schemaVersion >= 7,
      .preferredComposerAgentMode = schemaVersion >= 10,
      .languagePreference = schemaVersion >= 8,
      .globalShortcut = schemaVersion >= 9,
      .hasShownFullscreenMascotHandoffHint = schemaVersion >= 11,
  };
}

foundation::Decoded<WayfernSettingsValues> decodeLegacyValues(const LegacySettingsKeys& keys,
                                                              const foundation::Json& json) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(configuration,
                 reader.optional<LastAcceptedComposerConfiguration>("lastAcceptedComposerConfiguration"));
  FOUNDATION_TRY(snapshots,
                 reader.required<std::vector<ThreadPermissionRecoverySnapshot>>("threadPermissionRecoverySnapshots"));
  FOUNDATION_TRY(theme, reader.required<WayfernTheme>("theme"));
  FOUNDATION_TRY(mascotAppearanceID, reader.optional<MascotAppearanceID>("mascotAppearanceID"));
  FOUNDATION_TRY(homeMascotAppearanceIDs, reader.optional<std::vector<MascotAppearanceID>>("homeMascotAppearanceIDs"));

  WayfernSettingsValues values;
  values.preferredModelService.reset();
  values.lastAcceptedComposerConfiguration = configuration;
  values.threadPermissionRecoverySnapshots = std::move(snapshots);
  values.theme = theme;
  values.mascotAppearanceID = std::move(mascotAppearanceID);
  values.homeMascotAppearanceIDs = std::move(homeMascotAppearanceIDs);

  // Before a schema kept its own preferred route and agent mode, the last accepted configuration's were used.
  if (keys.preferredComposerModelRouteID) {
    FOUNDATION_TRY(routeID, reader.optional<std::string>("preferredComposerModelRouteID"));
    values.preferredComposerModelRouteID = std::move(routeID);
  } else if (configuration) {
    values.preferredComposerModelRouteID = configuration->modelRouteID;
  }
  if (keys.preferredComposerAgentMode) {
    FOUNDATION_TRY(agentMode, reader.optional<AgentModeSelection>("preferredComposerAgentMode"));
    values.preferredComposerAgentMode = std::move(agentMode);
  } else if (configuration) {
    values.preferredComposerAgentMode = configuration->agentMode;
  }
  if (keys.languagePreference) {
    FOUNDATION_TRY(languagePreference, reader.required<WayfernLanguagePreference>("languagePreference"));
    values.languagePreference = languagePreference;
  }
  if (keys.globalShortcut) {
    FOUNDATION_TRY(globalShortcut, reader.required<WayfernGlobalShortcut>("globalShortcut"));
    values.globalShortcut = globalShortcut;
  }
  if (keys.hasShownFullscreenMascotHandoffHint) {
    FOUNDATION_TRY(hint, reader.required<bool>("hasShownFullscreenMascotHandoffHint"));
    values.hasShownFullscreenMascotHandoffHint = hint;
  }
  return values;
}

}  // namespace

foundation::Decoded<WayfernSettingsSnapshot> decodeLegacySettingsEnvelope(std::uint64_t schemaVersion,
                                                                          const foundation::Json& document) {
  if (!isMigratedSettingsSchemaVersion(schemaVersion)) {
    foundation::contractViolation("decodeLegacySettingsEnvelope called for a schema without a legacy reader");
  }
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(document));
  FOUNDATION_TRY(revision, reader.required<SettingsRevision>("revision"));
  FOUNDATION_TRY(valuesDocument, reader.required<foundation::Json>("values"));
  auto values = decodeLegacyValues(keysOfSchema(schemaVersion), valuesDocument);
  if (!values) return std::unexpected(foundation::insideKey(std::move(values).error(), "values"));
  return WayfernSettingsSnapshot{revision, std::move(*values)};
}

}  // namespace wayfern
