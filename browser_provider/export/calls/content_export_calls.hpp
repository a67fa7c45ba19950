#pragma once
// "browser.page.exportGsuite" and "browser.page.exportYouTubeTranscript": the arguments checked, the tab's
// cached connection found, and the export run on its page sessions; nothing reaches the tab before all of
// that has passed. Both only read the page and write a private file, so neither takes an approval.
#include <expected>
#include <memory>
#include <utility>

#include "browser_provider/export/workspace/workspace_document_export.hpp"
#include "browser_provider/service/owners/browser_call_owner.hpp"

namespace browser_provider {

inline constexpr std::string_view kWorkspaceExportMethod = "browser.page.exportGsuite";
inline constexpr std::string_view kTranscriptExportMethod = "browser.page.exportYouTubeTranscript";

// {"target", "format"} exactly, the format one of the raw values; else workerProtocolViolation
// "page.exportGsuite arguments invalid". The target decoder's failures pass as they come.
std::expected<std::pair<BrowserPageTarget, BrowserGSuiteExportFormat>, BrowserProgramFailure>
decodeWorkspaceExportArguments(const BrowserProgramJSONValue& arguments);

// {"target"} exactly; else workerProtocolViolation "page.exportYouTubeTranscript arguments invalid".
std::expected<BrowserPageTarget, BrowserProgramFailure> decodeTranscriptExportArguments(
    const BrowserProgramJSONValue& arguments);

class ContentExportCalls final : public BrowserCallOwner {
 public:
  ContentExportCalls(std::shared_ptr<const foundation::Clock> clock, ContentExportPlaces places)
      : clock_(std::move(clock)), places_(std::move(places)) {}

  // Any other method answers browserMethodUnavailable naming it.
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override;
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) override;

 private:
  std::shared_ptr<const foundation::Clock> clock_;
  ContentExportPlaces places_;
};

}  // namespace browser_provider
