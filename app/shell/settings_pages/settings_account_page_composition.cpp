#include "app/shell/settings_pages/settings_account_page_composition.hpp"

#include <memory>

#include "app/account/native_sign_in/gio_url_opener.hpp"
#include "app/conversation/account_bridge/sign_in/corvane_native_login_locale_choice.hpp"
#include "app/home_settings/system_services/settings_clipboard_writer_adapter.hpp"
#include "app/settings_window/account/settings_locale_format.hpp"
#include "app/settings_window/account/view/settings_account_usage_view.hpp"
#include "app/shell/composition/application_composition.hpp"

namespace wayfern {

SettingsPageContent makeSettingsAccountPageContent(const SettingsPageContext& context) {
  const auto language = context.language ? context.language() : WayfernLanguage::english;
  const auto interfaceLanguage = context.interfaceLanguage ? context.interfaceLanguage() : language;
  const auto& web = context.composition->appModel()->corvaneAccountWebConfiguration();
  auto view = std::make_shared<SettingsAccountUsageView>(SettingsAccountUsageView::Dependencies{
      .access = context.composition->appModel()->corvaneAccounts(),
      .pricingURL = web ? std::optional(web->pricingURL) : std::nullopt,
      .loginLocale = corvaneNativeLoginLocale(interfaceLanguage),
      .clipboardWriter = std::make_shared<SettingsClipboardWriterAdapter>(),
      .urlOpener = std::make_shared<GioURLOpener>(context.composition->blocking()),
      .presentBugReport =
          [present = context.presentBugReport](const FailureFeedbackDraft& draft) {
            if (present) present(draft);
          },
      .language = language,
      .timeZoneIdentifier = systemTimeZoneIdentifier()});
  return {view->widget(), view};
}

}  // namespace wayfern
