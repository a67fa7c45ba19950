#include "app/home/account/home_sign_in_failure_report.hpp"

#include "app/home/account/home_sign_in_failure_sheet_model.hpp"

namespace wayfern {

FailureFeedbackDraft homeSignInFailureDraft(const HomeAccountSignInFailure& failure, WayfernLanguage language) {
  return FailureFeedbackDraft("account", kHomeSignInFailureStage, homeSignInFailureDisplayText(failure, language),
                              localeIdentifier(language));
}

}  // namespace wayfern
