#include "browser_provider/page_operations/screenshot/page_screenshot.hpp"

#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::JsonArray;
using foundation::JsonObject;

}  // namespace

std::expected<BrowserPageScreenshot, Failure> captureScreenshotInSession(CorvaneZurireviDebuggerPageSession& session) {
  auto before = fetchFrameTree(session);
  if (!before) return std::unexpected(std::move(before.error()));
  auto response = session.sendCommand(
      "Page.captureScreenshot",
      JsonObject{{"format", "png"}, {"fromSurface", true}, {"captureBeyondViewport", false}});
  if (!response) return std::unexpected(std::move(response.error()));
  auto after = fetchFrameTree(session);
  if (!after) return std::unexpected(std::move(after.error()));
  // Pixels of a document that came and went while they were taken describe neither.
  if (*before != *after) return std::unexpected(Failure::documentChanged());
  return decodeScreenshotCapture(*response);
}

std::expected<BrowserProgramJSONValue, Failure> captureScreenshot(PageSessionConnection& connection,
                                                                  const foundation::Clock& clock,
                                                                  const BrowserPageTarget& target,
                                                                  BrowserProgramInvocationContext& invocation) {
  CorvaneZurireviDebuggerPageSession session(connection, clock, target, CorvaneZurireviPageOperation::screenshot,
                                             clock.now() + kScreenshotSessionTime);
  auto screenshot = runPrepared(session, captureScreenshotInSession);
  if (!screenshot) return std::unexpected(std::move(screenshot.error()));
  const auto decodedBytes = static_cast<std::int64_t>(screenshot->data.size());
  const auto width = screenshot->width;
  const auto height = screenshot->height;
  auto reference = invocation.registerScreenshot(std::move(screenshot->data), width, height);
  if (!reference) return std::unexpected(std::move(reference.error()));
  JsonObject image{{"mimeType", "image/png"}, {"decodedBytes", decodedBytes}, {"width", width},
                   {"height", height},        {"capture", "viewport"},      {"fromSurface", true}};
  return BrowserProgramJSONValue(JsonObject{{"status", "succeeded"},
                                            {"target", target.jsonValue()},
                                            {"imageRef", std::move(*reference)},
                                            {"image", std::move(image)},
                                            {"contentTrust", "untrustedBrowserPixels"},
                                            {"uncertainty", JsonArray{}},
                                            {"availableNextSteps", JsonArray{}},
                                            {"decisionRequired", false}});
}

}  // namespace browser_provider
