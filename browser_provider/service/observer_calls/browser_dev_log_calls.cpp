#include "browser_provider/service/observer_calls/browser_dev_log_calls.hpp"

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/service/observer_calls/page_logs_arguments.hpp"
#include "browser_provider/service/observer_calls/persistent_observer_keys.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;

Failure tabNotLive() { return Failure::zurireviResponseInvalid("tabs.get", "dev-log-target-tab-not-live"); }

}  // namespace

BrowserDevLogCalls::BrowserDevLogCalls(BrowserConnectionCache& cache,
                                       std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker)
    : registry_(
          cache, std::move(broker), nullptr,
          [](const BrowserPageTarget&, std::string evidence) {
            return Failure::zurireviResponseInvalid("tabs.get", std::move(evidence));
          },
          [](const BrowserPageTarget&) {
            return Failure::workerProtocolViolation("persistent dev-log observer limit exceeded");
          }) {}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> BrowserDevLogCalls::execute(
    const BrowserOwnedCall& call) {
  if (call.method == "browser.page.logs") return executePageLogs(call.arguments);
  return std::unexpected(Failure::browserMethodUnavailable(std::string(call.method)));
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
BrowserDevLogCalls::prepareApproval(std::string_view method, const BrowserProgramJSONValue&, std::string_view,
                                    BrowserProgramInvocationContext&, BrowserConnectionAcquiring&) {
  return std::unexpected(Failure::browserMethodUnavailable(std::string(method)));
}

void BrowserDevLogCalls::tearDown() { registry_.stopAll(); }

std::optional<BrowserProgramFailure> BrowserDevLogCalls::removeDevLogObserver(const BrowserPageTarget& target) {
  return registry_.drop(devLogObserverKey(target), true);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> BrowserDevLogCalls::executePageLogs(
    const BrowserProgramJSONValue& arguments) {
  auto decoded = decodePageLogsArguments(arguments);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  if (auto tab = verifyDevLogTargetTab(decoded->target); !tab) return std::unexpected(std::move(tab.error()));
  auto observer = registry_.findOrStart(decoded->target, devLogObserverKey(decoded->target));
  if (!observer) return std::unexpected(std::move(observer.error()));
  auto entries = (*observer)->entries(decoded->filter, decoded->levels, decoded->limit);
  if (!entries) return std::unexpected(std::move(entries.error()));
  return BrowserProgramJSONValue(pageLogsResult(decoded->target, *entries));
}

std::expected<void, BrowserProgramFailure> BrowserDevLogCalls::verifyDevLogTargetTab(const BrowserPageTarget& target) {
  auto connection = registry_.cache().acquireCachedConnection({target.browserInstanceID, target.connectionID});
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto exists = observedTabExists(registry_.broker(), target);
  if (!exists) return std::unexpected(std::move(exists.error()));
  if (*exists) return {};
  if (auto failure = registry_.drop(devLogObserverKey(target), true)) return std::unexpected(std::move(*failure));
  return std::unexpected(tabNotLive());
}

}  // namespace browser_provider
