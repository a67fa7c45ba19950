#include "browser_provider/page_operations/pointer_click/page_pointer_clicker.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/page_operations/pointer_click/click_navigation_observation.hpp"
#include "browser_provider/page_operations/pointer_click/pointer_click_events.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/pointer_scroll/pointer_outcome.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {
namespace {

// The cleanup stage a failed unsubscription is reported under.
constexpr std::string_view kUnsubscribeStage = "debuggerEventUnsubscribe";

using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;
using foundation::JsonArray;
using foundation::JsonObject;

struct PerformedClick {
  BrowserPagePointerClickBinding binding;
  NavigationObservation navigation;
  BrowserPageMainFrame currentDocument;
  std::vector<std::string> events;
};

// The approved binding, accepted only when it is exactly the produced request on the session's tab.
std::expected<BrowserPagePointerClickBinding, Failure> derivedBinding(const Session& session,
                                                                      const ProducedPointerClick& produced) {
  const auto* binding = produced.approval.pointerClickBinding();
  const auto& request = produced.request;
  const bool matches = binding != nullptr && binding->target == session.target() &&
                       binding->target == request.target && binding->point.x == request.point.x &&
                       binding->point.y == request.point.y && binding->button == request.button &&
                       binding->modifiers == request.modifiers && binding->clickCount == request.clickCount &&
                       (binding->clickCount == 1 || binding->clickCount == 2);
  if (!matches) return std::unexpected(Failure::workerProtocolViolation("derived pointer click binding invalid"));
  return *binding;
}

// The tab still shows the approved document; else the approval is stale with `reason`.
std::expected<void, Failure> requireSourceDocument(Session& session, const BrowserPagePointerClickBinding& binding,
                                                   const ApprovedPointerCall& call, std::string reason) {
  auto mainFrame = fetchFrameTree(session);
  if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
  if (*mainFrame == binding.sourceDocument) return {};
  return std::unexpected(call.stale(std::move(reason)));
}

std::expected<void, Failure> enablePageEvents(Session& session) {
  auto enabled = session.sendCommand("Page.enable", JsonObject{});
  if (!enabled) return std::unexpected(std::move(enabled.error()));
  if (enabled->ifObject() == nullptr || !enabled->ifObject()->empty()) {
    return std::unexpected(Failure::zurireviResponseInvalid("Page.enable", "Page.enable response invalid"));
  }
  return {};
}

std::expected<std::vector<std::string>, Failure> dispatchPointerClick(Session& session,
                                                                      const BrowserPagePointerClickBinding& binding,
                                                                      const ApprovedPointerCall& call,
                                                                      const PointerClickEventCheck& eventCheck) {
  std::vector<std::string> sent;
  for (const auto& event : pointerClickEvents(binding)) {
    auto dispatched = sendMarkingOutcomeUnknown(event.type, call, [&]() -> std::expected<void, Failure> {
      if (eventCheck) {
        if (auto checked = eventCheck(session); !checked) return checked;
      }
      return sendPointerMouseEvent(session, event);
    });
    if (!dispatched) return std::unexpected(std::move(dispatched.error()));
    sent.push_back(event.type);
  }
  return sent;
}

// From the first mouse event to the end of the observation. Any failure here may follow input.
std::expected<PerformedClick, Failure> dispatchAndObserve(Session& session, BrowserProgramInvocationContext& invocation,
                                                          const BrowserPagePointerClickBinding& binding,
                                                          const ApprovedPointerCall& call,
                                                          const PointerClickEventCheck& eventCheck,
                                                          const std::string& subscriptionID) {
  if (auto enabled = enablePageEvents(session); !enabled) return std::unexpected(std::move(enabled.error()));
  if (auto unchanged =
          requireSourceDocument(session, binding, call, "page-document-changed-before-click-dispatch");
      !unchanged) {
    return std::unexpected(std::move(unchanged.error()));
  }
  invocation.invalidatePageState(binding.target);
  auto events = dispatchPointerClick(session, binding, call, eventCheck);
  if (!events) return std::unexpected(std::move(events.error()));
  auto navigation =
      observeNavigationAfterClick(session.connection(), session.clock(), subscriptionID, binding.sourceDocument.frameID);
  if (!navigation) return std::unexpected(markingOutcomeUnknown(navigation.error(), call, navigation.error().code()));
  return PerformedClick{binding, std::move(*navigation), {}, std::move(*events)};
}

std::optional<Failure> endPointerClickSubscription(Session& session, const std::string& subscriptionID) {
  try {
    auto ended = session.connection().unsubscribeDebuggerEvents(subscriptionID, session.cleanupDeadline());
    if (!ended) return std::move(ended.error());
  } catch (const std::exception&) {
    return Failure::zurireviResponseInvalid("debugger.onEvent.unsubscribe", "unexpected pointer click cleanup failure");
  }
  return std::nullopt;
}

std::expected<PerformedClick, Failure> settlePointerClickSubscriptionCleanup(std::expected<PerformedClick, Failure> body,
                                                                             std::optional<Failure> unsubscribe,
                                                                             const ApprovedPointerCall& call) {
  if (!unsubscribe) return body;
  if (!body) {
    return std::unexpected(Failure::withCleanupFailure(std::move(body.error()), std::string(kUnsubscribeStage),
                                                       std::move(*unsubscribe)));
  }
  auto cause = markingOutcomeUnknown(*unsubscribe, call, "debugger event unsubscribe: " + unsubscribe->code());
  return std::unexpected(
      Failure::withCleanupFailure(std::move(cause), std::string(kUnsubscribeStage), std::move(*unsubscribe)));
}

std::expected<PerformedClick, Failure> performClick(Session& session, BrowserProgramInvocationContext& invocation,
                                                    const PointerClickEventCheck& eventCheck,
                                                    const PointerClickProducer& producer) {
  auto produced = producer(session);
  if (!produced) return std::unexpected(std::move(produced.error()));
  auto binding = derivedBinding(session, *produced);
  if (!binding) return std::unexpected(std::move(binding.error()));
  const auto call = ApprovedPointerCall::of(produced->approval, binding->target);
  if (auto unchanged = requireSourceDocument(session, *binding, call, "page-document-changed-before-pointer-click");
      !unchanged) {
    return std::unexpected(std::move(unchanged.error()));
  }
  auto subscription = session.connection().subscribeDebuggerEvents(session.target().tabID, session.deadline());
  if (!subscription) return std::unexpected(std::move(subscription.error()));

  std::expected<PerformedClick, Failure> performed;
  try {
    performed = dispatchAndObserve(session, invocation, *binding, call, eventCheck, *subscription);
  } catch (const std::exception&) {
    performed = std::unexpected(call.outcomeUnknown("unexpected pointer click failure"));
  }
  performed = settlePointerClickSubscriptionCleanup(std::move(performed), endPointerClickSubscription(session, *subscription),
                                                    call);
  if (!performed) return performed;

  auto current = fetchFrameTree(session);
  if (!current) return std::unexpected(markingOutcomeUnknown(current.error(), call, current.error().code()));
  if (performed->navigation.kind == "none" && *current != binding->sourceDocument) {
    performed->navigation = {"documentChanged", false, std::nullopt};
  }
  performed->currentDocument = std::move(*current);
  return performed;
}

std::int64_t elapsedMilliseconds(foundation::Clock::TimePoint start, foundation::Clock::TimePoint end) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
  return std::max<std::int64_t>(elapsed, 0);
}

foundation::Json clickResultJSON(const PerformedClick& click, std::int64_t elapsed) {
  const auto& binding = click.binding;
  JsonObject input{{"tabActivation", "notDispatched"},
                   {"button", std::string(pointerButtonText(binding.button))},
                   {"clickCount", binding.clickCount},
                   {"events", JsonArray(click.events.begin(), click.events.end())},
                   {"modifiers", binding.modifiers}};
  JsonArray uncertainty;
  if (!click.navigation.completionObserved) uncertainty.emplace_back("page-load-completion-not-observed");
  return JsonObject{
      {"status", "succeeded"},
      {"target", binding.target.jsonValue()},
      {"operation", binding.clickCount == 2 ? "doubleClickPoint" : "clickPoint"},
      {"sourceDocument", binding.sourceDocument.jsonValue()},
      {"currentDocument", click.currentDocument.jsonValue()},
      {"point", binding.point.jsonValue()},
      {"input", std::move(input)},
      {"navigation", click.navigation.jsonValue()},
      {"elapsedMilliseconds", elapsed},
      {"contentTrust", "untrustedBrowserContent"},
      {"uncertainty", std::move(uncertainty)},
      {"availableNextSteps", JsonArray{"browser.page.inspect", "browser.page.waitFor", "browser.page.screenshot"}},
      {"decisionRequired", false},
  };
}

}  // namespace

std::expected<BrowserProgramJSONValue, Failure> CorvaneZurireviPagePointerClicker::clickPoint(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target,
    BrowserProgramInvocationContext& invocation, const PointerClickEventCheck& eventCheck,
    const PointerClickProducer& producer) {
  const auto start = clock.now();
  Session session(connection, clock, target, CorvaneZurireviPageOperation::click, start + kOperationTime);
  auto performed = runPrepared(session, [&](Session& prepared) {
    return performClick(prepared, invocation, eventCheck, producer);
  });
  if (!performed) return std::unexpected(std::move(performed.error()));
  return BrowserProgramJSONValue(clickResultJSON(*performed, elapsedMilliseconds(start, clock.now())));
}

}  // namespace browser_provider
