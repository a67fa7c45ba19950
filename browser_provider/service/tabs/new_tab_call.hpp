#pragma once
// "browser.tabs.new": one blank, active, unpinned tab in a browser connection (in a named normal window
// when asked), answered only once the window's tab listing shows it so. A tab created but not proven is
// left open, and every failure after the create request says it may exist and, once known, where.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "browser_provider/service/owners/browser_call_owner.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

struct BrowserTabNewRequest {
  BrowserConnectionBrokerTarget connectionTarget;
  std::optional<std::int64_t> windowID;
  friend bool operator==(const BrowserTabNewRequest&, const BrowserTabNewRequest&) = default;
};

// {"browserInstanceId", "connectionId", ["windowId"]}.
std::expected<BrowserTabNewRequest, BrowserProgramFailure> decodeTabsNewArguments(const foundation::Json& arguments);

// "active=…,pinned=…,url=…": what a created tab shows while it is not yet in its expected state.
std::string createdTabStateSummary(const foundation::Json& tab, const std::optional<std::string>& pendingURL);

class NewTabCall final : public BrowserCallOwner {
 public:
  // The proof: this long in all, at most this many listings, this long apart at the most.
  static constexpr std::chrono::milliseconds kProofTime{3'000};
  static constexpr int kProofQueries = 5;
  static constexpr std::chrono::milliseconds kProofPause{100};

  using ProofPause = std::function<void(foundation::Clock::Duration)>;
  // The proof's deadline and pauses run on `clock`; the pauses block the call's thread (`pauseOnClock`)
  // unless a test on a virtual clock passes a `pause` that advances it.
  explicit NewTabCall(std::shared_ptr<const foundation::Clock> clock, ProofPause pause = {});

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override;
  // Opening a blank tab asks for no approval.
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) override;

 private:
  std::shared_ptr<const foundation::Clock> clock_;
  ProofPause pause_;
};

}  // namespace browser_provider
