#include "browser_provider/locator/dom_pointer_scroll/dom_reference_pointer_scroll.hpp"

#include "browser_provider/prepared_sessions/pointer_scroll/pointer_operation_rules.hpp"

namespace browser_provider {

using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;

BrowserProgramActionApprovalBuild derivedPointerScrollApproval(const DOMReferencePointerScroll& scroll,
                                                               const DOMReferenceScrollPoint& resolved) {
  const BrowserPagePointerMoveBinding binding{scroll.target, resolved.mainFrame, resolved.point, 0,
                                              scroll.delta,  std::nullopt,       false,          false};
  return BrowserProgramActionApprovalRequest::makeScrollPoint(binding, scroll.arguments, "dom-" + scroll.subcallSuffix);
}

std::expected<DOMReferencePointerScrollOutcome, Failure> runDOMReferencePointerScroll(
    PageSessionConnection& connection, const foundation::Clock& clock, const DOMReferencePointerScroll& scroll,
    BrowserProgramInvocationContext& invocation) {
  std::int64_t elapsed = 0;
  auto dispatched = runPointerSession(
      connection, clock, scroll.target, CorvaneZurireviPageOperation::scroll, elapsed,
      [&](Session& prepared) -> std::expected<BrowserPagePointerMoveBinding, Failure> {
        auto resolved = scroll.resolvePoint(prepared);
        if (!resolved) return std::unexpected(std::move(resolved.error()));
        auto derived = derivedPointerScrollApproval(scroll, *resolved);
        if (!derived) return std::unexpected(std::move(derived.error()));
        const BrowserPagePointerMoveBinding* binding = derived->pointerMoveBinding();
        if (binding == nullptr || !(binding->target == scroll.target)) {
          return std::unexpected(Failure::workerProtocolViolation("derived pointer scroll target invalid"));
        }
        const BrowserPagePointerScrollRequest request{scroll.target, resolved->point, scroll.delta, 0};
        return performPointerScroll(prepared, scroll.target, invocation, scroll.beforeInput, request, *derived);
      });
  if (!dispatched) return std::unexpected(std::move(dispatched.error()));
  return DOMReferencePointerScrollOutcome{std::move(*dispatched), elapsed};
}

}  // namespace browser_provider
