#include "app/shared_values/last_accepted_composer_configuration.hpp"

#include <utility>

#include "foundation/json/json_record.hpp"
#include "foundation/text/validated_text.hpp"

namespace wayfern {

std::expected<void, SettingsValidationFailure> validateComposerConfigurationField(SettingsComposerConfigurationField field,
                                                                                 std::string_view text) {
  using foundation::text::TextRuleViolation;
  const auto violation = foundation::text::checkTextRule(text, kComposerConfigurationFieldMaximumUTF8Bytes);
  if (!violation) return {};
  switch (*violation) {
    case TextRuleViolation::empty:
      return std::unexpected(SettingsValidationFailure::emptyComposerConfigurationField(field));
    case TextRuleViolation::tooLong:
      return std::unexpected(SettingsValidationFailure::composerConfigurationFieldTooLong(field));
    case TextRuleViolation::controlOrFormatCharacter:
      break;
  }
  return std::unexpected(SettingsValidationFailure::composerConfigurationFieldContainsControlCharacter(field));
}

std::expected<LastAcceptedComposerConfiguration, SettingsValidationFailure> LastAcceptedComposerConfiguration::validate(
    const LastAcceptedComposerConfiguration& configuration) {
  using Field = SettingsComposerConfigurationField;
  // Checked in this order; the first failing text is the one reported.
  const std::pair<Field, std::string_view> texts[] = {
      {Field::modelRouteID, configuration.modelRouteID},
      {Field::modelCatalogRevision, configuration.modelCatalogRevision},
      {Field::reasoningEffort, configuration.reasoningEffort},
  };
  for (const auto& [field, text] : texts) {
    if (auto valid = validateComposerConfigurationField(field, text); !valid) return std::unexpected(valid.error());
  }
  if (configuration.agentMode != configuration.permissionConfiguration.selection) {
    return std::unexpected(SettingsValidationFailure::invalidAgentMode());
  }
  return configuration;
}

FOUNDATION_JSON_RECORD_OUT_OF_LINE(LastAcceptedComposerConfiguration, modelRouteID, modelCatalogRevision, reasoningEffort, agentMode, permissionConfiguration)

}  // namespace wayfern
