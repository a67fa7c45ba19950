#pragma once
// "browser.page.typeText": text inserted at the focus of a tab, only as the user approved it. The
// approval is bound to the tab's document when it was prepared and to the exact target and text; a call
// whose arguments no longer rebuild the approved request is refused before anything reaches the page.
#include "browser_provider/service/element_calls/element_call_owner.hpp"

namespace browser_provider {

// {"target", "text"} exactly, the text at most 16,384 UTF-16 code units.
std::expected<BrowserPageTextInputRequest, BrowserProgramFailure> decodeTypeTextArguments(
    const foundation::Json& arguments);

class TextTypingCall final : public ElementCallOwner {
 public:
  using ElementCallOwner::ElementCallOwner;

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override;
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) override;
};

}  // namespace browser_provider
