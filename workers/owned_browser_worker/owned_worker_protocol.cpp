#include "workers/owned_browser_worker/owned_worker_protocol.hpp"

#include <algorithm>

#include "foundation/text/utf8.hpp"

namespace workers {
namespace {

constexpr std::size_t kLongestIdentifierBytes = 256;

}  // namespace

std::string_view reasonText(OwnedWorkerProtocolReason reason) {
  using Reason = OwnedWorkerProtocolReason;
  switch (reason) {
    case Reason::inputReadFailed: return "input-read-failed";
    case Reason::inputFrameLimit: return "input-frame-limit";
    case Reason::unterminatedInputFrame: return "unterminated-input-frame";
    case Reason::inputEndedWhileActive: return "input-ended-while-active";
    case Reason::inputFrameInvalid: return "input-frame-invalid";
    case Reason::inputKindUnknown: return "input-kind-unknown";
    case Reason::initializeInvalid: return "initialize-invalid";
    case Reason::clockOriginInvalid: return "clock-origin-invalid";
    case Reason::bootstrapInvalid: return "bootstrap-invalid";
    case Reason::executeInvalid: return "execute-invalid";
    case Reason::hostResultInvalid: return "host-result-invalid";
    case Reason::shutdownWhileActive: return "shutdown-while-active";
    case Reason::bootstrapEventInvalid: return "bootstrap-event-invalid";
    case Reason::hostCallInvalid: return "host-call-invalid";
    case Reason::outputInvalid: return "output-invalid";
    case Reason::completionInvalid: return "completion-invalid";
    case Reason::bootstrapEventKindUnknown: return "bootstrap-event-kind-unknown";
    case Reason::bootstrapInvocationThrew: return "bootstrap-invocation-threw";
    case Reason::outputFrameInvalid: return "output-frame-invalid";
  }
  return "input-frame-invalid";
}

foundation::JsonObject protocolErrorReport(OwnedWorkerProtocolReason reason) {
  foundation::JsonObject error{{"code", "browserProgram.workerProtocolInvalid"},
                               {"evidence", foundation::JsonObject{{"reason", std::string(reasonText(reason))}}},
                               {"decisionRequired", true}};
  return {{"kind", "protocolError"}, {"error", std::move(error)}};
}

const std::string* identifierIn(const foundation::JsonObject& message, std::string_view key) {
  const auto* text = foundation::findString(message, key);
  if (text == nullptr || text->empty() || text->size() > kLongestIdentifierBytes) return nullptr;
  if (foundation::text::containsControlOrFormat(*text)) return nullptr;
  return text;
}

bool hasExactKeys(const foundation::JsonObject& message, std::initializer_list<std::string_view> keys) {
  return message.size() == keys.size() &&
         std::ranges::all_of(keys, [&](std::string_view key) { return message.contains(key); });
}

}  // namespace workers
