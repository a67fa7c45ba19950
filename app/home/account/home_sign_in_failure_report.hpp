#pragma once
// The problem report a failed home sign-in turns into: a failure-feedback draft of the category
// "account" at the stage "login.corvane.home", whose evidence is the diagnosis as the sheet shows it.
#include "app/feedback_telemetry/feedback/failure_feedback_draft.hpp"
#include "app/home/account/home_account_sign_in_failure.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

inline constexpr std::string_view kHomeSignInFailureStage = "login.corvane.home";

FailureFeedbackDraft homeSignInFailureDraft(const HomeAccountSignInFailure& failure, WayfernLanguage language);
// The same report from another surface's sign-in, at that surface's stage.
FailureFeedbackDraft signInFailureDraft(const HomeAccountSignInFailure& failure, WayfernLanguage language,
                                        std::string_view stage);

}  // namespace wayfern
