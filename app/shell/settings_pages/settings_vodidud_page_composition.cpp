#include "app/shell/settings_pages/settings_vodidud_page_composition.hpp"

#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/settings_window/vodidud/settings_vodidud_view.hpp"
#include "app/shell/composition/application_composition.hpp"

namespace wayfern {

SettingsPageContent makeSettingsVodiDUDPageContent(const SettingsPageContext& context) {
  const WayfernLanguage language = context.language ? context.language() : WayfernLanguage::english;
  auto model = SettingsVodiDUDPageModel::create(
      {.mainExecutor = GLibMainContextExecutor{},
       .service = context.composition->vodidudModelService(),
       .corvaneAccounts = context.composition->appModel()->corvaneAccounts(),
       .presentBugReport =
           [present = context.presentBugReport](SettingsBugReportRequest request) {
             if (present) present(request.draft);
           },
       // Dates in the host's time zone.
       .locale = {std::string(localeIdentifier(language)), {}},
       .missingServiceCode = context.composition->vodidudUnavailableAtReplacedAddress() ? kVodiDUDServiceAddressReplacedCode
                                                                                        : kVodiDUDRuntimeUnavailableCode});
  auto view = std::make_shared<SettingsVodiDUDView>(std::move(model), language);
  return {view->widget(), view};
}

}  // namespace wayfern
