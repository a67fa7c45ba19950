#pragma once
// The scroll's looks at the live page while its approval is prepared: the document the viewport or point
// belongs to (the point must lie in the viewport), or, for an element, that its document and accessibility
// identity are still the snapshot's. Each runs in a scroll page session of its own.
#include <chrono>
#include <expected>

#include "browser_provider/approvals/bindings/browser_page_scroll_binding.hpp"
#include "browser_provider/element_actions/semantic_revalidation/scroll_revalidation.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

inline constexpr std::chrono::seconds kScrollSessionTime{10};

CorvaneZurireviDebuggerPageSession makeScrollSession(PageSessionConnection& connection, const foundation::Clock& clock,
                                                     const BrowserPageTarget& target);

// Whether the main frame still shows `expected`: frame and loader ids always, the url too unless the
// scroll is addressed by accessibility (a same-document fragment change keeps such a target).
std::expected<bool, BrowserProgramFailure> scrollDocumentIsCurrent(CorvaneZurireviDebuggerPageSession& session,
                                                                   const BrowserPageMainFrame& expected,
                                                                   bool accessibilityAddressed);
// documentChanged when it is not.
std::expected<void, BrowserProgramFailure> requireScrollDocument(CorvaneZurireviDebuggerPageSession& session,
                                                                 const BrowserPageMainFrame& expected,
                                                                 bool accessibilityAddressed);

std::expected<BrowserPageScrollViewportBinding, BrowserProgramFailure> captureScrollViewportBinding(
    CorvaneZurireviDebuggerPageSession& session);
std::expected<BrowserPageScrollPointBinding, BrowserProgramFailure> captureScrollPointBinding(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageScrollPoint& point);
std::expected<void, BrowserProgramFailure> checkScrollElementSourceDocument(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageActionElementBinding& element,
    bool accessibilityAddressed);

}  // namespace browser_provider
