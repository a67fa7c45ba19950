#include "browser_provider/service/tabs/new_tab_call.hpp"

#include "browser_provider/prepared_sessions/runner/session_clock_pause.hpp"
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
using NewKind = BrowserTabNewFailureKind;

constexpr std::size_t kPendingURLMaximumBytes = 32'768;

Failure tabNewFailed(NewKind kind, std::string evidence, bool dispatched, std::optional<Json> createdTarget = {}) {
  std::optional<BrowserProgramJSONValue> target;
  if (createdTarget) target = BrowserProgramJSONValue(std::move(*createdTarget));
  return Failure::tabNewFailed(kind, std::move(evidence), dispatched, std::move(target));
}

// The one named window must be listed once and be a normal window.
std::expected<void, Failure> requireNormalWindow(CorvaneZurireviBrowserConnectionBrokerClient& broker,
                                                 const BrowserTabNewRequest& request) {
  auto listed = sendTabExtensionCall(broker, request.connectionTarget,
                                     {"windows", "getAll", JsonArray{JsonObject{{"populate", false}}}, "required"});
  if (!listed) return std::unexpected(std::move(listed.error()));
  auto windows = resultArray(*listed, "windows.getAll", kBrowserWindowLimit, BrowserProgramResource::browserWindows);
  if (!windows) return std::unexpected(std::move(windows.error()));
  std::vector<NormalizedWindow> matching;
  for (const Json& element : **windows) {
    auto window = normalizeWindowMetadata(element);
    if (!window) return std::unexpected(std::move(window.error()));
    if (window->identifier == *request.windowID) matching.push_back(std::move(*window));
  }
  if (matching.size() != 1) {
    return std::unexpected(tabNewFailed(NewKind::targetWindowNotFound, "exact-window-not-present", false));
  }
  const JsonObject* window = matching.front().value.ifObject();
  const std::string* type = window != nullptr ? foundation::findString(*window, "type") : nullptr;
  if (type == nullptr || *type != "normal") {
    return std::unexpected(tabNewFailed(NewKind::targetWindowUnsupported, "target-window-type-must-be-normal", false));
  }
  return {};
}

std::expected<std::optional<std::string>, Failure> createdTabPendingURL(const Json& raw) {
  const JsonObject* object = raw.ifObject();
  if (object == nullptr) return std::unexpected(Failure::zurireviResponseInvalid("tabs.query", "tab-not-object"));
  const Json* pending = foundation::findMember(*object, "pendingUrl");
  if (pending == nullptr) return std::nullopt;
  if (pending->ifString() == nullptr || pending->ifString()->size() > kPendingURLMaximumBytes) {
    return std::unexpected(Failure::zurireviResponseInvalid("tabs.query", "pendingUrl-invalid-or-oversized"));
  }
  return *pending->ifString();
}

bool isOtherPage(const std::optional<std::string>& url) { return url && !url->empty() && *url != "about:blank"; }

// One listing of the created tab's window: the proven tab, or the state it showed instead.
std::expected<std::variant<NormalizedTab, std::string>, Failure> examineCreatedTab(const JsonArray& listing,
                                                                                  std::int64_t tabID,
                                                                                  std::int64_t windowID) {
  std::vector<std::pair<NormalizedTab, const Json*>> matching;
  for (const Json& raw : listing) {
    auto tab = normalizeTabMetadata(raw, windowID, "tabs.query");
    if (!tab) return std::unexpected(std::move(tab.error()));
    if (tab->identifier == tabID) matching.emplace_back(std::move(*tab), &raw);
  }
  if (matching.size() > 1) {
    return std::unexpected(tabNewFailed(NewKind::verificationFailed, "created-tab-id-not-unique", true));
  }
  if (matching.empty() || matching.front().first.value.ifObject() == nullptr) {
    return std::string("created-tab-not-observed");
  }
  auto& [tab, raw] = matching.front();
  auto pending = createdTabPendingURL(*raw);
  if (!pending) return std::unexpected(std::move(pending.error()));
  JsonObject& value = *tab.value.ifObject();
  const std::string* committedText = foundation::findString(value, "url");
  const std::optional<std::string> committed = committedText ? std::optional(*committedText) : std::nullopt;
  if (isOtherPage(*pending)) {
    return std::unexpected(tabNewFailed(NewKind::verificationFailed, "created-tab-pending-url-changed", true));
  }
  if (isOtherPage(committed)) {
    return std::unexpected(tabNewFailed(NewKind::verificationFailed, "created-tab-committed-url-changed", true));
  }
  const bool settled = value.contains("active") && value.at("active") == Json(true) && value.contains("pinned") &&
                       value.at("pinned") == Json(false);
  const char* navigationState = nullptr;
  if (committed == "about:blank") {
    navigationState = "committedAboutBlank";
  } else if ((!committed || committed->empty()) && *pending == "about:blank") {
    navigationState = "pendingAboutBlank";
  }
  if (!settled || navigationState == nullptr) return createdTabStateSummary(tab.value, *pending);
  if (*pending) value.insert_or_assign("pendingUrl", **pending);
  value.insert_or_assign("navigationState", navigationState);
  return std::move(tab);
}

// Lists the created tab's window until the tab shows blank, active and unpinned, within the proof's bounds.
std::expected<NormalizedTab, Failure> observeCreatedTab(CorvaneZurireviBrowserConnectionBrokerClient& broker,
                                                        const BrowserConnectionBrokerTarget& target,
                                                        std::int64_t tabID, std::int64_t windowID,
                                                        const foundation::Clock& clock,
                                                        const NewTabCall::ProofPause& pause) {
  const auto deadline = clock.now() + NewTabCall::kProofTime;
  std::string state;
  for (int attempt = 0;; ++attempt) {
    auto timeout = remainingDeadlineMilliseconds(deadline, "tabs.query", clock.now());
    if (!timeout) return std::unexpected(std::move(timeout.error()));
    TabExtensionCall query{"tabs", "query", JsonArray{JsonObject{{"windowId", windowID}}}, "required"};
    query.timeoutMilliseconds = *timeout;
    auto listed = sendTabExtensionCall(broker, target, std::move(query));
    if (!listed) return std::unexpected(std::move(listed.error()));
    auto listing = resultArray(*listed, "tabs.query", kBrowserTabLimit, BrowserProgramResource::browserTabs);
    if (!listing) return std::unexpected(std::move(listing.error()));
    auto examined = examineCreatedTab(**listing, tabID, windowID);
    if (!examined) return std::unexpected(std::move(examined.error()));
    if (auto* proven = std::get_if<NormalizedTab>(&*examined)) return std::move(*proven);
    state = std::get<std::string>(*examined);
    const auto left = deadline - clock.now();
    if (attempt + 1 >= NewTabCall::kProofQueries || left <= foundation::Clock::Duration::zero()) break;
    pause(std::min<foundation::Clock::Duration>(NewTabCall::kProofPause, left));
  }
  return std::unexpected(
      tabNewFailed(NewKind::verificationFailed, "created-tab-terminal-state-invalid:" + state, true));
}

// A failure of the create request, as the program must read it.
Failure createFailure(const Failure& failure, bool dispatched, std::string_view digest, const Json& requestTarget) {
  if (keepsInnermostFailure(failure)) return failure;
  if (const auto* error = zurireviErrorIn(failure)) {
    return failure.mapInnermostFailure([&](const Failure&) {
      return tabNewFailed(NewKind::zurireviRejected, error->code + ": " + error->message, true);
    });
  }
  if (dispatched) return failure.asOutcomeUnknownAfterDispatch("browser.tabs.new", digest, requestTarget);
  return failure;
}

// A failure of the proof: the created target is added, a foreign failure becomes verificationFailed.
Failure proofFailure(const Failure& failure, const Json& createdTarget) {
  if (keepsInnermostFailure(failure)) return failure;
  return failure.mapInnermostFailure([&](const Failure& innermost) {
    if (innermost.kind() == Failure::Case::tabNewFailed) {
      const auto& payload = innermost.payloadAs<TabNewFailurePayload>();
      return tabNewFailed(payload.kind, payload.evidence, payload.createDispatched, createdTarget);
    }
    return tabNewFailed(NewKind::verificationFailed, failure.code(), true, createdTarget);
  });
}

JsonObject newTabResult(const JsonObject& createdTarget, const NormalizedTab& tab, std::string digest) {
  return {{"status", "succeeded"},
          {"operation", "newTab"},
          {"target", createdTarget},
          {"tab", tab.value},
          {"creation", JsonObject{{"url", "about:blank"},
                                  {"active", true},
                                  {"pinned", false},
                                  {"windowFocusRequested", false},
                                  {"navigationRequested", false}}},
          {"operationDigest", std::move(digest)},
          {"contentTrust", "untrustedBrowserContent"},
          {"uncertainty", JsonArray{}},
          {"availableNextSteps", JsonArray{"browser.page.navigate", "browser.tabs.list"}},
          {"decisionRequired", false}};
}

}  // namespace

std::expected<BrowserTabNewRequest, Failure> decodeTabsNewArguments(const Json& arguments) {
  auto target = decodeConnectionTarget(arguments, {"windowId"});
  if (!target) return std::unexpected(std::move(target.error()));
  BrowserTabNewRequest request{std::move(*target), std::nullopt};
  if (const Json* window = foundation::findMember(*arguments.ifObject(), "windowId")) {
    auto windowID = requirePositiveChromeIdentifier(*window, "windowId");
    if (!windowID) return std::unexpected(std::move(windowID.error()));
    request.windowID = *windowID;
  }
  return request;
}

std::string createdTabStateSummary(const Json& tab, const std::optional<std::string>& pendingURL) {
  const auto isTrue = [&](std::string_view key) {
    const Json* value = tab.find(key);
    return value != nullptr && *value == Json(true) ? "true" : "false";
  };
  const std::string* url = tab.findString("url");
  std::string_view shown = "not-committed";
  if (url != nullptr && *url == "about:blank") {
    shown = "committed-about-blank";
  } else if (url != nullptr && !url->empty()) {
    shown = "committed-other";
  } else if (pendingURL == "about:blank") {
    shown = "pending-about-blank";
  }
  return std::string("active=") + isTrue("active") + ",pinned=" + isTrue("pinned") + ",url=" + std::string(shown);
}

NewTabCall::NewTabCall(std::shared_ptr<const foundation::Clock> clock, ProofPause pause)
    : clock_(std::move(clock)), pause_(std::move(pause)) {
  if (!pause_) pause_ = [clock = clock_](foundation::Clock::Duration duration) { pauseOnClock(*clock, duration); };
}

std::expected<BrowserProgramJSONValue, Failure> NewTabCall::execute(const BrowserOwnedCall& call) {
  auto request = decodeTabsNewArguments(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  if (auto connection = call.connections.acquireCachedConnection(request->connectionTarget); !connection) {
    return std::unexpected(std::move(connection.error()));
  }
  auto& broker = call.connections.brokerClient();
  if (request->windowID) {
    if (auto window = requireNormalWindow(broker, *request); !window) return std::unexpected(std::move(window.error()));
  }
  const std::string digest = tabOperationDigest("browser.tabs.new", call.arguments);
  JsonObject requestTarget = connectionTargetJSON(request->connectionTarget);
  JsonObject properties{{"active", true}, {"pinned", false}, {"url", "about:blank"}};
  if (request->windowID) {
    properties.emplace("windowId", *request->windowID);
    requestTarget.emplace("windowId", *request->windowID);
  }
  bool dispatched = false;
  auto created = sendTabExtensionCall(broker, request->connectionTarget,
                                      {"tabs", "create", JsonArray{std::move(properties)}, "required"},
                                      [&dispatched] { dispatched = true; });
  if (!created) return std::unexpected(createFailure(created.error(), dispatched, digest, requestTarget));
  auto tab = normalizeTabMetadata(*created, request->windowID, "tabs.create");
  if (!tab) {
    const Failure& failure = tab.error();
    if (keepsInnermostFailure(failure)) return std::unexpected(failure);
    return std::unexpected(failure.mapInnermostFailure(
        [&](const Failure&) { return tabNewFailed(NewKind::returnedTabInvalid, failure.code(), true); }));
  }
  JsonObject createdTarget = requestTarget;
  createdTarget.insert_or_assign("tabId", tab->identifier);
  createdTarget.insert_or_assign("windowId", tab->windowID);
  auto observed =
      observeCreatedTab(broker, request->connectionTarget, tab->identifier, tab->windowID, *clock_, pause_);
  if (!observed) return std::unexpected(proofFailure(observed.error(), createdTarget));
  return BrowserProgramJSONValue(newTabResult(createdTarget, *observed, digest));
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, Failure> NewTabCall::prepareApproval(
    std::string_view, const BrowserProgramJSONValue&, std::string_view, BrowserProgramInvocationContext&,
    BrowserConnectionAcquiring&) {
  return std::nullopt;
}

}  // namespace browser_provider
