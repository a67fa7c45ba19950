#include "browser_provider/page_actions/locator_actions/locator_action_entries.hpp"

#include <optional>

#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_actions/locator_actions/locator_action_approval.hpp"
#include "browser_provider/page_actions/locator_actions/locator_action_execution.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"
#include "browser_provider/service/owners/browser_deferred_waits.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

// The cached connection of the call's target, acquired when the action first needs the page.
class AcquiredLocatorPages final : public LocatorActionPages {
 public:
  explicit AcquiredLocatorPages(BrowserConnectionAcquiring& connections) : connections_(connections) {}

  std::expected<PageSessionConnection*, Failure> open(const BrowserPageTarget& target) override {
    auto connection = acquireTargetConnection(connections_, target);
    if (!connection) return std::unexpected(std::move(connection.error()));
    connection_ = std::move(*connection);
    pages_.emplace(connections_.brokerClient(), *connection_);
    return &*pages_;
  }

 private:
  BrowserConnectionAcquiring& connections_;
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection_;
  std::optional<BrokerPageSessionConnection> pages_;
};

std::unexpected<Failure> invocationMissing(std::string_view method) {
  return std::unexpected(pageActionViolation(std::string(method) + " invocation context missing"));
}

PageActionApprovalBuilder approvalBuilder(std::shared_ptr<const foundation::Clock> clock) {
  return [clock](const PageActionApprovalCall& call)
             -> std::expected<std::optional<BrowserProgramActionApprovalRequest>, Failure> {
    AcquiredLocatorPages pages(call.connections);
    auto request = locatorActionApprovalRequest(call.method, call.arguments, call.programSubcallID, call.invocation,
                                                pages, *clock);
    if (!request) return std::unexpected(std::move(request.error()));
    return std::move(*request);
  };
}

using LocatorExecutor = std::expected<BrowserProgramJSONValue, Failure> (*)(
    std::string_view, const BrowserProgramJSONValue&, const BrowserProgramActionApprovalRequest*,
    BrowserProgramInvocationContext&, LocatorActionPages&, const foundation::Clock&);

PageActionEntry entryOf(LocatorExecutor executor, std::shared_ptr<const foundation::Clock> clock) {
  return {[executor, clock](const BrowserOwnedCall& call) -> std::expected<BrowserProgramJSONValue, Failure> {
            if (call.invocation == nullptr) return invocationMissing(call.method);
            AcquiredLocatorPages pages(call.connections);
            return executor(call.method, call.arguments, call.approvedAction, *call.invocation, pages, *clock);
          },
          approvalBuilder(clock),
          {}};
}

}  // namespace

void addLocatorActionPageActions(PageActionEntries& entries, const PageActionServices& services) {
  for (const char* method : {"browser.locator.click", "browser.locator.dblclick"}) {
    entries.add(method, entryOf(&executeApprovedLocatorClick, services.clock));
  }
  for (const char* method : {"browser.locator.fill", "browser.locator.type"}) {
    entries.add(method, entryOf(&executeApprovedLocatorTextInput, services.clock));
  }
  entries.add("browser.locator.press", entryOf(&executeApprovedLocatorPress, services.clock));
  entries.add("browser.locator.selectOption", entryOf(&executeApprovedLocatorSelectOption, services.clock));
  const auto clock = services.clock;
  entries.add("browser.locator.downloadMedia",
              {[clock](const BrowserOwnedCall& call) -> std::expected<BrowserProgramJSONValue, Failure> {
                 if (call.invocation == nullptr) return invocationMissing(call.method);
                 AcquiredLocatorPages pages(call.connections);
                 const auto observations = call.deferredWaits != nullptr
                                               ? call.deferredWaits->pendingDownloadWaiters()
                                               : std::vector<CorvaneZurireviBrowserDownloadWaiter*>{};
                 return executeApprovedLocatorDownloadMedia(call.arguments, call.approvedAction, *call.invocation,
                                                            pages, *clock, observations);
               },
               approvalBuilder(clock),
               {}});
}

}  // namespace browser_provider
