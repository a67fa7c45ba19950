#include "browser_provider/locator/media/media_download_trigger.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"
#include "browser_provider/locator/media/media_page_scripts.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"
#include "browser_provider/values/failure/step_failure.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::string_view kInlineUnavailable = "inline-media-unavailable-or-resource-limit";
constexpr std::string_view kTriggerPrefix = "media-download-trigger: ";

struct MediaSource {
  std::string url;
  std::string documentURL;
};

Failure unknownOutcome(const MediaDownloadTrigger& trigger, std::string reason) {
  return Failure::outcomeUnknownAfterDispatch(trigger.approval.method, trigger.approval.operationDigest,
                                              std::move(reason), trigger.binding.target.jsonValue());
}

bool isInlineURL(std::string_view url) { return url.starts_with("data:") || url.starts_with("blob:"); }

std::expected<void, Failure> checkMainFrame(CorvaneZurireviDebuggerPageSession& session,
                                            const MediaDownloadTrigger& trigger) {
  auto mainFrame = fetchFrameTree(session);
  if (!mainFrame) return std::unexpected(std::move(mainFrame.error()));
  if (*mainFrame != trigger.binding.mainFrame) return std::unexpected(Failure::documentChanged());
  return {};
}

std::expected<void, Failure> verifyScope(CorvaneZurireviDebuggerPageSession& session,
                                         const MediaDownloadTrigger& trigger) {
  if (!trigger.located.frameScope) return {};
  return resolveTargetFrame(session, *trigger.located.frameScope);
}

// The value of a by-value call that threw nothing; null for any other answer.
const foundation::Json* returnedValue(const BrowserProgramJSONValue& answer) {
  if (answer.ifObject() == nullptr || answer.find("exceptionDetails") != nullptr) return nullptr;
  const auto* result = answer.find("result");
  return result != nullptr && result->ifObject() != nullptr ? result->find("value") : nullptr;
}

std::expected<BrowserProgramJSONValue, Failure> callMediaScript(CorvaneZurireviDebuggerPageSession& session,
                                                                const std::string& objectID,
                                                                const std::optional<std::string>& route,
                                                                std::string_view scriptTemplate, JsonArray arguments,
                                                                bool userGesture) {
  JsonObject parameters{{"objectId", objectID},
                        {"functionDeclaration", completedMediaScript(scriptTemplate)},
                        {"returnByValue", true},
                        {"silent", true}};
  if (!arguments.empty()) {
    JsonArray values;
    for (auto& argument : arguments) values.emplace_back(JsonObject{{"value", std::move(argument)}});
    parameters.emplace("arguments", std::move(values));
    parameters.emplace("awaitPromise", true);
  }
  if (userGesture) parameters.emplace("userGesture", true);
  return session.sendCommand("Runtime.callFunctionOn", parameters, std::nullopt, {}, route);
}

std::expected<MediaSource, Failure> probeMediaSource(CorvaneZurireviDebuggerPageSession& session,
                                                     const std::string& objectID,
                                                     const std::optional<std::string>& route) {
  auto answer = callMediaScript(session, objectID, route, mediaSourceProbeScriptTemplate(), {}, false);
  if (!answer) return std::unexpected(std::move(answer.error()));
  const auto* value = returnedValue(*answer);
  const auto* url = value != nullptr && value->ifObject() != nullptr ? value->findString("url") : nullptr;
  const auto* documentURL = url != nullptr ? value->findString("documentURL") : nullptr;
  if (documentURL == nullptr || url->size() > kMediaURLMaximumBytes || documentURL->size() > kMediaURLMaximumBytes) {
    return std::unexpected(Failure::stalePageReference("media-source-invalid"));
  }
  return MediaSource{*url, *documentURL};
}

BrowserPageMainFrame sourceDocumentOf(const MediaDownloadTrigger& trigger, const MediaSource& source) {
  if (trigger.located.frameScope && !trigger.located.frameScope->entries.empty()) {
    const auto& frame = trigger.located.frameScope->entries.back();
    return {frame.frameID, frame.loaderID, source.documentURL};
  }
  return {trigger.binding.mainFrame.frameID, trigger.binding.mainFrame.loaderID, source.documentURL};
}

std::optional<std::int64_t> downloadIDIn(const BrowserProgramJSONValue& result) {
  std::optional<std::int64_t> id;
  if (const auto* signedID = result.ifInteger()) id = *signedID;
  if (const auto* unsignedID = result.ifUnsignedInteger(); unsignedID != nullptr && *unsignedID <= 0x7fffffffU) {
    id = static_cast<std::int64_t>(*unsignedID);
  }
  if (!id || *id < 1 || *id > kMediaDownloadIDMaximum) return std::nullopt;
  return id;
}

std::expected<BrowserProgramJSONValue, Failure> downloadInline(CorvaneZurireviDebuggerPageSession& session,
                                                               const MediaDownloadTrigger& trigger,
                                                               const std::string& objectID,
                                                               const std::optional<std::string>& route,
                                                               const MediaSource& source, bool& dispatched) {
  auto read = callMediaScript(session, objectID, route, mediaInlineReaderScriptTemplate(),
                              JsonArray{source.url, source.documentURL, kInlineMediaMaximumEncodedBytes}, false);
  if (!read) return std::unexpected(std::move(read.error()));
  const auto* value = returnedValue(*read);
  const auto* dataURL = value != nullptr ? value->ifString() : nullptr;
  if (dataURL == nullptr || !dataURL->starts_with("data:") ||
      dataURL->size() > static_cast<std::size_t>(kInlineMediaMaximumEncodedBytes)) {
    return std::unexpected(Failure::stalePageReference(std::string(kInlineUnavailable)));
  }
  if (auto live = verifyScope(session, trigger); !live) return std::unexpected(std::move(live.error()));
  if (auto same = checkMainFrame(session, trigger); !same) return std::unexpected(std::move(same.error()));
  trigger.invocation.invalidatePageState(trigger.binding.target);
  dispatched = true;
  // Never longer than the broker grants one call, which would refuse the request unsent.
  auto timeout = remainingDeadlineMilliseconds(session.deadline(), "downloads.download", session.clock().now());
  if (!timeout) return std::unexpected(unknownOutcome(trigger, "inline-media-download-dispatch-unknown"));
  const JsonObject request{{"namespace", "downloads"},
                           {"method", "download"},
                           {"arguments", JsonArray{JsonObject{{"url", *dataURL}}}},
                           {"resultContract", "required"},
                           {"interruptMethods", JsonArray{}},
                           {"preserveConnectionOnResponseSilence", false},
                           {"timeoutMs", std::min(*timeout, kBrokerTimeoutMaximumMilliseconds)}};
  auto answer = trigger.hooks.connection.call(request);
  if (!answer) return std::unexpected(unknownOutcome(trigger, "inline-media-download-dispatch-unknown"));
  const auto downloadID = downloadIDIn(*answer);
  if (!downloadID) return std::unexpected(unknownOutcome(trigger, "inline-media-download-id-invalid"));
  if (auto bound = trigger.hooks.bindInlineDownload(*downloadID, *dataURL); !bound) {
    return std::unexpected(std::move(bound.error()));
  }
  return BrowserProgramJSONValue(JsonObject{});
}

// A failure of the trigger command or of the frame checks around it: the page may already be downloading.
Failure afterTriggerFailure(const MediaDownloadTrigger& trigger, const Failure& failure) {
  return replaceStepFailure(failure, unknownOutcome(trigger, std::string(kTriggerPrefix) + failure.code()));
}

std::expected<BrowserProgramJSONValue, Failure> downloadDirect(CorvaneZurireviDebuggerPageSession& session,
                                                               const MediaDownloadTrigger& trigger,
                                                               const std::string& objectID,
                                                               const std::optional<std::string>& route,
                                                               const MediaSource& source, bool& dispatched) {
  if (trigger.hooks.prepareDirectDownload) {
    if (auto prepared = trigger.hooks.prepareDirectDownload(sourceDocumentOf(trigger, source), route, source.url);
        !prepared) {
      return std::unexpected(std::move(prepared.error()));
    }
  }
  // Before the frame check, so even its failure leaves the call's page references forgotten.
  trigger.invocation.invalidatePageState(trigger.binding.target);
  if (auto live = verifyScope(session, trigger); !live) {
    return std::unexpected(afterTriggerFailure(trigger, live.error()));
  }
  dispatched = true;
  auto answer = callMediaScript(session, objectID, route, mediaDownloadTriggerScriptTemplate(),
                                JsonArray{source.url, source.documentURL}, true);
  if (!answer) return std::unexpected(afterTriggerFailure(trigger, answer.error()));
  if (auto live = verifyScope(session, trigger); !live) {
    return std::unexpected(afterTriggerFailure(trigger, live.error()));
  }
  const auto* value = returnedValue(*answer);
  const auto* ok = value != nullptr && value->ifObject() != nullptr ? value->find("ok") : nullptr;
  const auto* attempted = ok != nullptr ? value->find("triggerAttempted") : nullptr;
  if (attempted == nullptr || ok->ifBool() == nullptr || attempted->ifBool() == nullptr) {
    return std::unexpected(unknownOutcome(trigger, "media-download-trigger-response-invalid"));
  }
  if (*ok->ifBool()) return BrowserProgramJSONValue(JsonObject{});
  const auto* message = value->findString("message");
  std::string text = message != nullptr ? *message : "matched element does not expose a downloadable URL";
  if (*attempted->ifBool()) return std::unexpected(unknownOutcome(trigger, std::string(kTriggerPrefix) + text));
  return std::unexpected(Failure::locatorResolutionFailed(trigger.approval.method,
                                                          BrowserLocatorResolutionFailureKind::observationInvalid,
                                                          std::move(text), trigger.binding.target.jsonValue()));
}

}  // namespace

std::string completedMediaScript(std::string_view scriptTemplate) {
  constexpr std::string_view placeholder = "__MEDIA_NODE__";
  std::string script(scriptTemplate);
  if (const auto at = script.find(placeholder); at != std::string::npos) {
    script.replace(at, placeholder.size(), mediaNodeScriptPart());
  }
  return script;
}

std::expected<BrowserProgramJSONValue, Failure> triggerLocatorMediaDownload(CorvaneZurireviDebuggerPageSession& session,
                                                                            const MediaDownloadTrigger& trigger,
                                                                            const std::string& objectID,
                                                                            const std::optional<std::string>& route,
                                                                            bool& dispatched) {
  if (auto same = checkMainFrame(session, trigger); !same) return std::unexpected(std::move(same.error()));
  auto source = probeMediaSource(session, objectID, route);
  if (!source) return std::unexpected(std::move(source.error()));
  if (auto live = verifyScope(session, trigger); !live) return std::unexpected(std::move(live.error()));
  if (isInlineURL(source->url)) return downloadInline(session, trigger, objectID, route, *source, dispatched);
  return downloadDirect(session, trigger, objectID, route, *source, dispatched);
}

}  // namespace browser_provider
