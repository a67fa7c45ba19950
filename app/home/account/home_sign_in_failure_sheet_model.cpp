#include "app/home/account/home_sign_in_failure_sheet_model.hpp"

#include "app/conversation/account_bridge/sign_in/sign_in_failure_diagnosis.hpp"
#include "app/home/account/home_account_text.hpp"

namespace wayfern {

std::string homeSignInFailureDisplayText(const HomeAccountSignInFailure& failure, WayfernLanguage language) {
  const auto diagnosis = signInFailureDiagnosticText(failure.corvane);
  const auto advice = diagnosis.keychainObstacle ? homeKeychainObstacleText(*diagnosis.keychainObstacle, language) : "";
  return signInFailureDisplayText(homeAccountText(signInFailureCategoryTitleKey(diagnosis.category), language), advice,
                                  diagnosis);
}

HomeSignInFailureSheetModel::HomeSignInFailureSheetModel(HomeAccountSignInFailure failure,
                                                         std::shared_ptr<SettingsClipboardWriting> clipboardWriter,
                                                         WayfernLanguage language)
    : failure_(std::move(failure)),
      clipboardWriter_(std::move(clipboardWriter)),
      displayText_(homeSignInFailureDisplayText(failure_, language)) {}

std::string_view HomeSignInFailureSheetModel::copyButtonTitleKey() const {
  return copyState_ == CopyState::copied ? "settings.value.copied" : "home.signIn.copyDiagnostics";
}

void HomeSignInFailureSheetModel::copyDiagnostics() {
  const bool written = clipboardWriter_ && clipboardWriter_->writeText(displayText_).has_value();
  copyState_ = written ? CopyState::copied : CopyState::failed;
}

}  // namespace wayfern
