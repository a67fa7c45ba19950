#pragma once
// One credit section of the account page as drawn: the title of the credit's kind, the plan-credit row
// with its progress bar and the extra-credit row (or the daily fallback's remaining row), and the reset
// row. It draws what `SettingsAccountCreditSection` says and has no state. Main thread.
#include "app/settings_window/account/settings_account_credit_section.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

struct SettingsAccountCreditSectionView {
  static GtkWidget* make(const SettingsAccountCreditSection& section, WayfernLanguage language);
};

}  // namespace wayfern
