#include "app/home/account/home_sign_in_failure_report.hpp"

#include "app/home/account/home_sign_in_failure_sheet_model.hpp"

namespace wayfern {

FailureFeedbackDraft homeSignInFailureDraft(const HomeAccountSignInFailure& failure, WayfernLanguage language) {
  return signInFailureDraft(failure, language, kHomeSignInFailureStage);
}

FailureFeedbackDraft signInFailureDraft(const HomeAccountSignInFailure& failure, WayfernLanguage language,
                                        std::string_view stage) {
  return FailureFeedbackDraft("account", stage, homeSignInFailureDisplayText(failure, language),
                              localeIdentifier(language));
}

}  // namespace wayfern
