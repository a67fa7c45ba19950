#include "browser_provider/page_waiters/navigation/navigation_frame_reads.hpp"

#include "browser_provider/values/web_url/web_value_rules.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonObject;

BrowserProgramFailure observationInvalid(std::string_view evidence) {
  return BrowserProgramFailure::pageWaitObservationInvalid(std::string(evidence));
}

// The URL of a frame or a document: at most 256 KiB, no NUL; the empty text passes.
constexpr std::size_t kNavigationURLMaximumBytes = 262'144;

bool isURLText(std::string_view text) { return isBoundedText(text, kNavigationURLMaximumBytes); }

const std::string* frameIdentifier(const JsonObject* frame, std::string_view name) {
  if (frame == nullptr) return nullptr;
  const std::string* text = boundedText(foundation::findMember(*frame, name), kDevToolsIdentifierMaximumBytes);
  return text != nullptr && !text->empty() ? text : nullptr;
}

}  // namespace

std::expected<std::string, BrowserProgramFailure> navigationFrameURL(const JsonObject& frame) {
  const std::string* url = foundation::findString(frame, "url");
  if (url == nullptr || !isURLText(*url)) {
    return std::unexpected(observationInvalid("navigation-wait-frame-url-invalid"));
  }
  const Json* fragment = foundation::findMember(frame, "urlFragment");
  if (fragment == nullptr) return *url;
  const std::string* fragmentText = fragment->ifString();
  if (fragmentText == nullptr || !isURLText(*fragmentText) ||
      (!fragmentText->empty() && !fragmentText->starts_with('#'))) {
    return std::unexpected(observationInvalid("navigation-wait-frame-url-fragment-invalid"));
  }
  std::string joined = *url + *fragmentText;
  if (!isURLText(joined)) return std::unexpected(observationInvalid("navigation-wait-frame-url-oversized"));
  return joined;
}

std::expected<std::optional<std::string>, BrowserProgramFailure> navigatedURL(
    std::string_view method, const JsonObject& parameters, const std::optional<std::string>& sourceFrameID) {
  if (method == "Page.navigatedWithinDocument") {
    const std::string* frameID = foundation::findString(parameters, "frameId");
    if (sourceFrameID && (frameID == nullptr || *frameID != *sourceFrameID)) return std::nullopt;
    const std::string* url = foundation::findString(parameters, "url");
    if (url == nullptr || !isURLText(*url)) {
      return std::unexpected(observationInvalid("navigation-wait-document-url-invalid"));
    }
    return *url;
  }
  if (method == "Page.frameNavigated") {
    const Json* frameValue = foundation::findMember(parameters, "frame");
    const JsonObject* frame = frameValue != nullptr ? frameValue->ifObject() : nullptr;
    // A frame with a parent is a child frame, whatever the parent's value.
    if (frame == nullptr || frame->contains("parentId")) return std::nullopt;
    const std::string* frameID = foundation::findString(*frame, "id");
    if (sourceFrameID && (frameID == nullptr || *frameID != *sourceFrameID)) return std::nullopt;
    return navigationFrameURL(*frame);
  }
  return std::nullopt;
}

std::expected<BrowserPageMainFrame, BrowserProgramFailure> readNavigationMainFrame(
    const PersistentTabChannel& channel, PersistentTabChannel::Deadline deadline) {
  auto tree = channel.sendCommand("Page.getFrameTree", JsonObject{}, deadline);
  if (!tree) return std::unexpected(std::move(tree.error()));
  const Json* frameTree = tree->find("frameTree");
  const Json* frameValue = frameTree != nullptr ? frameTree->find("frame") : nullptr;
  const JsonObject* frame = frameValue != nullptr ? frameValue->ifObject() : nullptr;
  const std::string* frameID = frameIdentifier(frame, "id");
  const std::string* loaderID = frameIdentifier(frame, "loaderId");
  if (frameID == nullptr || loaderID == nullptr) {
    return std::unexpected(observationInvalid("navigation-wait-main-frame-invalid"));
  }
  auto url = navigationFrameURL(*frame);
  if (!url) return std::unexpected(std::move(url.error()));
  return BrowserPageMainFrame{*frameID, *loaderID, std::move(*url)};
}

std::expected<bool, BrowserProgramFailure> isLoadStateSatisfied(const PersistentTabChannel& channel,
                                                                std::string_view state,
                                                                PersistentTabChannel::Deadline deadline) {
  auto evaluated = channel.sendCommand("Runtime.evaluate",
                                       JsonObject{{"expression", "document.readyState"},
                                                  {"returnByValue", true},
                                                  {"awaitPromise", false},
                                                  {"includeCommandLineAPI", false},
                                                  {"silent", true},
                                                  {"userGesture", false}},
                                       deadline);
  if (!evaluated) return std::unexpected(std::move(evaluated.error()));
  const Json* result = evaluated->find("result");
  const std::string* readyState = result != nullptr ? result->findString("value") : nullptr;
  if (evaluated->ifObject() == nullptr || evaluated->find("exceptionDetails") != nullptr || readyState == nullptr) {
    return std::unexpected(observationInvalid("navigation-ready-state-invalid"));
  }
  if (*readyState == "complete") return true;
  return state == "domcontentloaded" && *readyState == "interactive";
}

}  // namespace browser_provider
