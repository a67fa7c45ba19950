#pragma once
// The failures the VodiDUD settings page shows: the code it keeps for a failed operation, the message
// key of each code, which of the two failure rows show, and the problem report behind the report button.
// Pure, except that building the report's draft stamps the time of capture.
#include <optional>
#include <string>
#include <string_view>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/feedback_telemetry/feedback/failure_feedback_draft.hpp"
#include "app/settings_window/vodidud/vodidud_page_operation_failure.hpp"
#include "app/shared_values/account/vodidud_service_snapshot.hpp"

namespace wayfern {

inline constexpr std::string_view kVodiDUDReportCategory = "account";
inline constexpr std::string_view kVodiDUDReportStage = "login.vodidud.settings";
inline constexpr std::string_view kVodiDUDReportSource = "settings";
// The code of the page without a service.
inline constexpr std::string_view kVodiDUDRuntimeUnavailableCode = "runtimeUnavailable";
// The code of the page without a service while the runtime works: the model service is reached at a
// replaced address, where no relay runs to carry a VodiDUD credential.
inline constexpr std::string_view kVodiDUDServiceAddressReplacedCode = "serviceAddressReplaced";

// The canonical code of a connection failure, "corvaneAuthenticationRequired" for the maker account
// check, "unexpectedFailure" for anything else.
std::string connectionFailureCode(const VodiDUDPageOperationFailure& failure);

// The text key of a code's message; a code the table lacks gets "settings.vodidud.error.default".
std::string_view failureMessageKey(std::string_view code);

// The codes behind the page's two failure rows; each row shows its code's message.
struct VodiDUDFailureRows {
  // The route failure line: the snapshot's route failure, unless the page's own failure is the same.
  std::optional<std::string> routeFailureCode;
  // The failure block with its report button: the page's failure, else the snapshot's.
  std::optional<std::string> shownFailureCode;
  friend bool operator==(const VodiDUDFailureRows&, const VodiDUDFailureRows&) = default;
};
VodiDUDFailureRows vodidudFailureRows(const std::optional<std::string>& pageFailure, const VodiDUDServiceSnapshot& snapshot);

// "Phase: <phase>\nFailure: <code>\n<the service's diagnostic or "Additional diagnostic not collected">".
std::string connectionFailureEvidence(const VodiDUDServiceSnapshot& snapshot, std::string_view shownCode);

// What the report button asks the bug-report window to show.
struct SettingsBugReportRequest {
  std::string source;
  std::optional<std::string> contextID;
  CorvaneAccountAccess accountAccess;
  std::string languageIdentifier;
  FailureFeedbackDraft draft;
};

// The request for `shownCode`: category "account", stage "login.vodidud.settings", source "settings",
// no context, the access unchanged and `languageIdentifier` (the page locale's).
SettingsBugReportRequest connectionFailureReport(const VodiDUDServiceSnapshot& snapshot, std::string_view shownCode,
                                                 const CorvaneAccountAccess& accountAccess,
                                                 std::string_view languageIdentifier);

}  // namespace wayfern
