#include "browser_provider/page_operations/scroll/scroll_approval_steps.hpp"

#include "browser_provider/page_operations/scroll/scroll_geometry.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;

// The document before and after `check`, which must be the same one.
template <class Check>
std::expected<BrowserPageMainFrame, Failure> documentAround(CorvaneZurireviDebuggerPageSession& session,
                                                            Check&& check) {
  auto before = fetchFrameTree(session);
  if (!before) return std::unexpected(std::move(before.error()));
  if (auto checked = check(); !checked) return std::unexpected(std::move(checked.error()));
  auto after = fetchFrameTree(session);
  if (!after) return std::unexpected(std::move(after.error()));
  if (*before != *after) return std::unexpected(Failure::documentChanged());
  return before;
}

}  // namespace

CorvaneZurireviDebuggerPageSession makeScrollSession(PageSessionConnection& connection, const foundation::Clock& clock,
                                                     const BrowserPageTarget& target) {
  return {connection, clock, target, CorvaneZurireviPageOperation::scroll, clock.now() + kScrollSessionTime};
}

std::expected<bool, Failure> scrollDocumentIsCurrent(CorvaneZurireviDebuggerPageSession& session,
                                                     const BrowserPageMainFrame& expected,
                                                     bool accessibilityAddressed) {
  auto current = fetchFrameTree(session);
  if (!current) return std::unexpected(std::move(current.error()));
  return current->frameID == expected.frameID && current->loaderID == expected.loaderID &&
         (accessibilityAddressed || current->url == expected.url);
}

std::expected<void, Failure> requireScrollDocument(CorvaneZurireviDebuggerPageSession& session,
                                                   const BrowserPageMainFrame& expected, bool accessibilityAddressed) {
  auto current = scrollDocumentIsCurrent(session, expected, accessibilityAddressed);
  if (!current) return std::unexpected(std::move(current.error()));
  if (!*current) return std::unexpected(Failure::documentChanged());
  return {};
}

std::expected<BrowserPageScrollViewportBinding, Failure> captureScrollViewportBinding(
    CorvaneZurireviDebuggerPageSession& session) {
  auto document = documentAround(session, [&]() -> std::expected<void, Failure> {
    auto size = readScrollCSSViewportSize(session);
    if (!size) return std::unexpected(std::move(size.error()));
    return {};
  });
  if (!document) return std::unexpected(std::move(document.error()));
  return BrowserPageScrollViewportBinding{std::move(*document)};
}

std::expected<BrowserPageScrollPointBinding, Failure> captureScrollPointBinding(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageScrollPoint& point) {
  auto document = documentAround(session, [&]() -> std::expected<void, Failure> {
    auto size = readScrollCSSViewportSize(session);
    if (!size) return std::unexpected(std::move(size.error()));
    return requirePointInsideViewport(point, *size);
  });
  if (!document) return std::unexpected(std::move(document.error()));
  return BrowserPageScrollPointBinding{std::move(*document), point};
}

std::expected<void, Failure> checkScrollElementSourceDocument(CorvaneZurireviDebuggerPageSession& session,
                                                              const BrowserPageActionElementBinding& element,
                                                              bool accessibilityAddressed) {
  return requireScrollDocument(session, element.mainFrame, accessibilityAddressed);
}

}  // namespace browser_provider
