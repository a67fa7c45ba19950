#include "app/conversation/update_buttons/update_button_presentation.hpp"

#include <fmt/format.h>

#include "app/conversation/update_buttons/update_button_text.hpp"

namespace wayfern {
namespace {

using Action = UpdateButtonPresentation::Action;
constexpr const char* kDownloadSymbol = "arrow.down.circle.fill";

}  // namespace

std::optional<UpdateButtonPresentation> updateButtonPresentation(const WayfernUpdatePhase& phase,
                                                                 WayfernLanguage language) {
  const auto text = [language](const char* key) { return updateButtonText(key, language); };
  if (const auto* available = std::get_if<WayfernUpdatePhase::available>(&phase.value)) {
    // The version goes in as it is: no character of it is read as a format.
    return UpdateButtonPresentation{
        .symbol = kDownloadSymbol,
        .title = text("update.action"),
        .tooltip = fmt::format(fmt::runtime(text("update.action.version")), available->update.version),
        .action = Action::install};
  }
  if (std::holds_alternative<WayfernUpdatePhase::installing>(phase.value))
    return UpdateButtonPresentation{.symbol = kDownloadSymbol,
                                    .title = text("update.action"),
                                    .tooltip = text("update.inProgress"),
                                    .loading = true};
  if (std::holds_alternative<WayfernUpdatePhase::requiresApplicationsFolder>(phase.value))
    return UpdateButtonPresentation{.symbol = "folder",
                                    .title = text("update.installLocation.action"),
                                    .tooltip = text("update.installLocation.action"),
                                    .action = Action::showInstructions};
  if (std::holds_alternative<WayfernUpdatePhase::retryableFailure>(phase.value))
    return UpdateButtonPresentation{.symbol = "arrow.clockwise.circle.fill",
                                    .title = text("update.action"),
                                    .tooltip = text("update.retry"),
                                    .action = Action::install};
  return std::nullopt;
}

std::string updateInstallationInstructions(const WayfernUpdatePhase& phase, WayfernLanguagePreference preference,
                                           WayfernLanguage language) {
  if (preference == WayfernLanguagePreference::followSystem)
    if (const auto* folder = std::get_if<WayfernUpdatePhase::requiresApplicationsFolder>(&phase.value))
      if (folder->recoverySuggestion) return *folder->recoverySuggestion;
  return updateButtonText("update.installLocation.instructions", language);
}

}  // namespace wayfern
