#include "browser_provider/service/tabs/tab_close_call.hpp"

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/service/inventory/browser_inventory.hpp"
#include "browser_provider/service/inventory/browser_inventory_normalization.hpp"
#include "browser_provider/service/tabs/tab_call_failures.hpp"
#include "browser_provider/service/tabs/tab_extension_call.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using CloseKind = BrowserTabCloseFailureKind;

constexpr std::string_view kMethod = "browser.tabs.close";
constexpr std::string_view kUnobservedRemoval =
    "The tabs.remove response was not observed; the Host or extension may retain one bounded connection-lifetime "
    "pending request even though tabs.query proved the exact tab absent.";

Failure tabCloseFailed(CloseKind kind, std::string evidence, bool dispatched) {
  return Failure::tabCloseFailed(kind, std::move(evidence), dispatched);
}

TabExtensionCall tabsGet(std::int64_t tabID) { return {"tabs", "get", JsonArray{tabID}, "required"}; }

// The tab as it is before anything changes it.
std::expected<NormalizedTab, Failure> readSourceTab(CorvaneZurireviBrowserConnectionBrokerClient& broker,
                                                    const BrowserTabCloseRequest& request) {
  auto read = sendTabExtensionCall(broker, request.connectionTarget, tabsGet(request.tabID));
  std::expected<NormalizedTab, Failure> tab =
      read ? normalizeTabMetadata(*read, std::nullopt, "tabs.get") : std::unexpected(std::move(read.error()));
  if (tab && tab->identifier != request.tabID) {
    return std::unexpected(tabCloseFailed(CloseKind::targetTabInvalid, "tabs.get-returned-different-tab", false));
  }
  if (tab || keepsInnermostFailure(tab.error())) return tab;
  const Failure& failure = tab.error();
  return std::unexpected(failure.mapInnermostFailure([&](const Failure& innermost) {
    if (const auto* error = zurireviErrorIn(innermost)) {
      return tabCloseFailed(CloseKind::targetTabUnavailable, error->code + ": " + error->message, false);
    }
    return tabCloseFailed(CloseKind::targetTabInvalid, failure.code(), false);
  }));
}

// Whether the browser still lists the tab among all of its tabs. A failed read of one tab proves
// nothing: the extension reports most refusals with the same code as a missing tab.
std::expected<bool, Failure> tabStillListed(CorvaneZurireviBrowserConnectionBrokerClient& broker,
                                            const BrowserTabCloseRequest& request) {
  auto listed = sendTabExtensionCall(broker, request.connectionTarget, {"tabs", "query", JsonArray{JsonObject{}}});
  if (!listed) return std::unexpected(std::move(listed.error()));
  auto tabs = resultArray(*listed, "tabs.query", kBrowserTabLimit, BrowserProgramResource::browserTabs);
  if (!tabs) return std::unexpected(std::move(tabs.error()));
  bool present = false;
  for (const Json& element : **tabs) {
    auto tab = normalizeTabMetadata(element, std::nullopt, "tabs.query");
    if (!tab) return std::unexpected(std::move(tab.error()));
    present = present || tab->identifier == request.tabID;
  }
  return present;
}

}  // namespace

std::expected<BrowserTabCloseRequest, Failure> decodeTabsCloseArguments(const Json& arguments) {
  auto target = decodeConnectionTarget(arguments, {"tabId"});
  if (!target) return std::unexpected(std::move(target.error()));
  const Json* tabID = foundation::findMember(*arguments.ifObject(), "tabId");
  if (tabID == nullptr) {
    return std::unexpected(
        Failure::workerProtocolViolation("tabs.close requires an exact browser connection and tabId"));
  }
  auto identifier = requirePositiveChromeIdentifier(*tabID, "tabId");
  if (!identifier) return std::unexpected(std::move(identifier.error()));
  return BrowserTabCloseRequest{std::move(*target), *identifier};
}

TabCloseCall::TabCloseCall(std::vector<std::shared_ptr<ClosedTabStateRelease>> releases)
    : releases_(std::move(releases)) {}

void TabCloseCall::tearDown() {
  for (const auto& release : releases_) release->releaseAll();
}

std::expected<BrowserProgramJSONValue, Failure> TabCloseCall::execute(const BrowserOwnedCall& call) {
  auto request = decodeTabsCloseArguments(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  if (auto connection = call.connections.acquireCachedConnection(request->connectionTarget); !connection) {
    return std::unexpected(std::move(connection.error()));
  }
  auto& broker = call.connections.brokerClient();
  const BrowserPageTarget page{request->connectionTarget.browserInstanceID, request->connectionTarget.connectionID,
                               request->tabID};
  const Json target = page.jsonValue();
  auto source = readSourceTab(broker, *request);
  if (!source) return std::unexpected(std::move(source.error()));
  const std::string digest = tabOperationDigest(kMethod, call.arguments, &source->value);

  bool dispatched = false;
  bool responseTimedOut = false;
  const auto deadline = std::chrono::steady_clock::now() + kRemovalTime;
  auto timeout = remainingDeadlineMilliseconds(deadline, "tabs.remove");
  if (!timeout) return std::unexpected(std::move(timeout.error()));
  TabExtensionCall removal{"tabs", "remove", JsonArray{request->tabID}, "void",
                           JsonArray{"Page.javascriptDialogOpening"}, true, *timeout, request->tabID};
  auto removed = sendTabExtensionCall(broker, request->connectionTarget, std::move(removal), [&] {
    dispatched = true;
    for (const auto& release : releases_) release->forgetDispatchedTab(page);
  });
  if (!removed) {
    const Failure& failure = removed.error();
    const auto innermost = failure.innermostFailure().kind();
    if (keepsInnermostFailure(failure) || (!dispatched && innermost != Failure::Case::zurireviAPIError)) {
      return std::unexpected(failure);
    }
    if (const auto* error = zurireviErrorIn(failure)) {
      return std::unexpected(failure.mapInnermostFailure([&](const Failure&) {
        return tabCloseFailed(CloseKind::zurireviRejected, error->code + ": " + error->message, true);
      }));
    }
    if (innermost != Failure::Case::browserCommandDeadlineExceeded) {
      return std::unexpected(failure.asOutcomeUnknownAfterDispatch(kMethod, digest, target));
    }
    responseTimedOut = true;
  }

  auto present = tabStillListed(broker, *request);
  if (!present) {
    const Failure& failure = present.error();
    if (keepsInnermostFailure(failure)) return std::unexpected(failure);
    return std::unexpected(failure.mapInnermostFailure([&](const Failure& innermost) {
      if (responseTimedOut) {
        return Failure::outcomeUnknownAfterDispatch(
            std::string(kMethod), digest, "tabs.remove-response-timeout-postcondition-unproven:" + failure.code(),
            target);
      }
      if (innermost.kind() == Failure::Case::tabCloseFailed) return innermost;
      return tabCloseFailed(CloseKind::verificationFailed, failure.code(), true);
    }));
  }
  if (*present) {
    if (responseTimedOut) {
      return std::unexpected(Failure::outcomeUnknownAfterDispatch(
          std::string(kMethod), digest, "tabs.remove-response-timeout-tab-still-present", target));
    }
    return std::unexpected(tabCloseFailed(CloseKind::verificationFailed, "closed-tab-still-listed", true));
  }
  for (const auto& release : releases_) {
    if (auto released = release->releaseClosedTab(page); !released) return std::unexpected(released.error());
  }
  return BrowserProgramJSONValue(JsonObject{
      {"status", "succeeded"},
      {"operation", "closeTab"},
      {"target", target},
      {"closedTab", source->value},
      {"verification", JsonObject{{"tabAbsent", true},
                                  {"removeResponseObserved", !responseTimedOut},
                                  {"replacementTabSelected", nullptr},
                                  {"windowFocusRequested", false},
                                  {"focusRestorationRequested", false}}},
      {"operationDigest", digest},
      {"contentTrust", "untrustedBrowserContent"},
      {"uncertainty", responseTimedOut ? JsonArray{std::string(kUnobservedRemoval)} : JsonArray{}},
      {"availableNextSteps", JsonArray{"browser.tabs.list", "browser.windows.list"}},
      {"decisionRequired", false}});
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, Failure> TabCloseCall::prepareApproval(
    std::string_view, const BrowserProgramJSONValue&, std::string_view, BrowserProgramInvocationContext&,
    BrowserConnectionAcquiring&) {
  return std::nullopt;
}

}  // namespace browser_provider
