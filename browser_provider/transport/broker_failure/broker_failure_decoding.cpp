#include "browser_provider/transport/broker_failure/broker_failure_decoding.hpp"

#include <limits>
#include <set>

#include "browser_provider/frames/forwarded_failure_envelope.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;

constexpr std::size_t kContextTextBytes = 256;
constexpr std::int64_t kDefaultInventoryMaximum = 32;
constexpr std::int32_t kDefaultSystemCode = 5;

Failure invalid(std::string evidence) {
  return Failure::zurireviResponseInvalid("browser.connectionBroker", std::move(evidence));
}

bool hasExactlyMembers(const JsonObject& object, std::initializer_list<std::string_view> names) {
  if (object.size() != names.size()) return false;
  for (const auto name : names) {
    if (!object.contains(name)) return false;
  }
  return true;
}

// A context's operation or stage: 1 to 256 bytes without NUL.
const std::string* contextText(const JsonObject& context, std::string_view key) {
  const std::string* text = foundation::findString(context, key);
  if (text == nullptr || text->empty() || text->size() > kContextTextBytes || text->find('\0') != std::string::npos) {
    return nullptr;
  }
  return text;
}

std::string textOr(const JsonObject& evidence, std::string_view key, std::string_view fallback) {
  const std::string* text = foundation::findString(evidence, key);
  return text != nullptr ? *text : std::string(fallback);
}

Failure decodeContextual(const JsonObject& object, const std::string& code, int depth) {
  const Json* cause = foundation::findMember(object, "cause");
  const Json* contextValue = foundation::findMember(object, "context");
  const std::string* causeCode = cause != nullptr ? cause->findString("diagnosticCode") : nullptr;
  const JsonObject* context = contextValue != nullptr ? contextValue->ifObject() : nullptr;
  const std::string* kind = context != nullptr ? foundation::findString(*context, "kind") : nullptr;
  if (causeCode == nullptr || *causeCode != code || kind == nullptr) return invalid("failure-context-invalid");
  if (*kind == "connectionBroker") {
    const std::string* operation = contextText(*context, "operation");
    const Json* written = foundation::findMember(*context, "requestFullyWritten");
    if (!hasExactlyMembers(*context, {"kind", "operation", "requestFullyWritten"}) || operation == nullptr ||
        written == nullptr || written->ifBool() == nullptr) {
      return invalid("failure-broker-context-invalid");
    }
    return Failure::inConnectionBroker(decodeBrokerFailure(*cause, depth + 1), *operation, *written->ifBool());
  }
  if (*kind == "cleanup") {
    const std::string* stage = contextText(*context, "stage");
    const Json* cleanupFailure = foundation::findMember(*context, "failure");
    if (!hasExactlyMembers(*context, {"kind", "stage", "failure"}) || stage == nullptr || cleanupFailure == nullptr ||
        cleanupFailure->ifObject() == nullptr) {
      return invalid("failure-cleanup-context-invalid");
    }
    Failure decodedCleanup = decodeBrokerFailure(*cleanupFailure, depth + 1);
    return Failure::withCleanupFailure(decodeBrokerFailure(*cause, depth + 1), *stage, std::move(decodedCleanup));
  }
  return invalid("failure-context-kind-invalid");
}

Failure decodeOutcomeUnknown(const JsonObject& evidence) {
  const std::string* method = foundation::findString(evidence, "method");
  const std::string* digest = foundation::findString(evidence, "operationDigest");
  const std::string* reason = foundation::findString(evidence, "evidence");
  const Json* target = foundation::findMember(evidence, "target");
  const Json* dispatched = foundation::findMember(evidence, "dispatched");
  const Json* certain = foundation::findMember(evidence, "outcomeCertain");
  if (method == nullptr || digest == nullptr || reason == nullptr || target == nullptr || dispatched == nullptr ||
      *dispatched != Json(true) || certain == nullptr || *certain != Json(false)) {
    return invalid("outcome-unknown-evidence-invalid");
  }
  return Failure::outcomeUnknownAfterDispatch(*method, *digest, *reason, *target);
}

// A primary or cleanup failure of a debugger preparation: exactly a "browserProgram." reason and details.
bool isReasonAndDetails(const Json* value) {
  const JsonObject* object = value != nullptr ? value->ifObject() : nullptr;
  if (object == nullptr || !hasExactlyMembers(*object, {"reason", "details"})) return false;
  const std::string* reason = foundation::findString(*object, "reason");
  const Json* details = foundation::findMember(*object, "details");
  return reason != nullptr && reason->starts_with("browserProgram.") && details->ifObject() != nullptr;
}

Failure decodePreparationCleanup(const JsonObject& evidence) {
  const Json* primary = foundation::findMember(evidence, "primaryFailure");
  const Json* cleanup = foundation::findMember(evidence, "cleanupFailure");
  const Json* dispatched = foundation::findMember(evidence, "inputDispatched");
  if (!hasExactlyMembers(evidence, {"primaryFailure", "cleanupFailure", "inputDispatched"}) ||
      *dispatched != Json(false) || !isReasonAndDetails(primary) || !isReasonAndDetails(cleanup)) {
    return invalid("debugger-preparation-cleanup-evidence-invalid");
  }
  return Failure::debuggerPreparationCleanupFailed(*primary, *cleanup);
}

Failure decodeResourceLimit(const JsonObject& evidence) {
  const std::string* name = foundation::findString(evidence, "resource");
  const auto resource = name != nullptr ? foundation::caseFromName<BrowserProgramResource>(*name) : std::nullopt;
  const Json* maximum = foundation::findMember(evidence, "maximum");
  std::optional<std::uint64_t> bound;
  if (maximum != nullptr && maximum->ifInteger() != nullptr && *maximum->ifInteger() >= 0) {
    bound = static_cast<std::uint64_t>(*maximum->ifInteger());
  } else if (maximum != nullptr && maximum->ifUnsignedInteger() != nullptr) {
    bound = *maximum->ifUnsignedInteger();
  }
  if (!resource || !bound) return invalid("resource-limit-evidence-invalid");
  return Failure::resourceLimit(*resource, *bound);
}

Failure decodeSocketOperation(const JsonObject& evidence) {
  const Json* systemCode = foundation::findMember(evidence, "systemCode");
  const std::int64_t* code = systemCode != nullptr ? systemCode->ifInteger() : nullptr;
  const bool fits = code != nullptr && *code >= std::numeric_limits<std::int32_t>::min() &&
                    *code <= std::numeric_limits<std::int32_t>::max();
  return Failure::socketOperationFailed(textOr(evidence, "operation", "broker"),
                                        fits ? static_cast<std::int32_t>(*code) : kDefaultSystemCode);
}

// The failure a known code rebuilds from its evidence; nothing for a code the table does not name.
std::optional<Failure> decodeKnownCode(const std::string& code, const JsonObject& evidence) {
  if (code == "browserProgram.programCancelled") return Failure::programCancelled();
  if (code == "browserProgram.bridgeDisconnected") return Failure::bridgeDisconnected();
  if (code == "browserProgram.outcomeUnknownAfterDispatch") return decodeOutcomeUnknown(evidence);
  if (code == "browserProgram.debuggerPreparationCleanupFailed") return decodePreparationCleanup(evidence);
  if (code == "browserProgram.browserCommandDeadlineExceeded") {
    return Failure::browserCommandDeadlineExceeded(textOr(evidence, "operation", "broker"));
  }
  if (code == "browserProgram.browserCommandInterrupted") {
    return Failure::browserCommandInterrupted(textOr(evidence, "operation", "broker"),
                                              textOr(evidence, "event", "unknown"));
  }
  if (code == "browserProgram.zurireviAPIError") {
    return Failure::zurireviAPIError(textOr(evidence, "code", "broker"), textOr(evidence, "message", code));
  }
  if (code == "browserProgram.zurireviResponseInvalid") {
    return Failure::zurireviResponseInvalid(textOr(evidence, "method", "broker"), textOr(evidence, "evidence", code));
  }
  // The broker's paths name the user's files: they never come back.
  if (code == "browserProgram.discoveryDirectoryInvalid") {
    return Failure::discoveryDirectoryInvalid("broker-redacted", textOr(evidence, "evidence", code));
  }
  if (code == "browserProgram.discoveryRecordInvalid") {
    return Failure::discoveryRecordInvalid("broker-redacted", textOr(evidence, "evidence", code));
  }
  if (code == "browserProgram.instanceInventoryLimitExceeded") {
    const Json* maximum = foundation::findMember(evidence, "maximum");
    const std::int64_t* value = maximum != nullptr ? maximum->ifInteger() : nullptr;
    return Failure::instanceInventoryLimitExceeded(value != nullptr ? *value : kDefaultInventoryMaximum);
  }
  if (code == "browserProgram.resourceLimit") return decodeResourceLimit(evidence);
  if (code == "browserProgram.socketOperationFailed") return decodeSocketOperation(evidence);
  return std::nullopt;
}

}  // namespace

BrowserProgramFailure decodeBrokerFailure(const Json& value, int depth) {
  if (depth > kBrokerFailureMaximumDepth) return invalid("failure-context-depth-invalid");
  const JsonObject* object = value.ifObject();
  const std::string* code = object != nullptr ? foundation::findString(*object, "diagnosticCode") : nullptr;
  if (code == nullptr) return invalid("failure-code-invalid");
  if (object->contains("cause") || object->contains("context")) return decodeContextual(*object, *code, depth);
  if (const Json* toolEvidence = foundation::findMember(*object, "toolEvidence")) {
    if (!isValidForwardedFailure(*code, *toolEvidence)) return invalid("forwarded-failure-evidence-invalid");
    return Failure::forwardedBrowserFailure(*code, *toolEvidence);
  }
  const Json* evidenceMember = foundation::findMember(*object, "evidence");
  const JsonObject* evidence = evidenceMember != nullptr ? evidenceMember->ifObject() : nullptr;
  if (auto known = decodeKnownCode(*code, evidence != nullptr ? *evidence : JsonObject{})) return std::move(*known);
  if (const Json* typedEvidence = foundation::findMember(*object, "typedEvidence");
      typedEvidence != nullptr && isValidForwardedFailure(*code, *typedEvidence)) {
    return Failure::forwardedBrowserFailure(*code, *typedEvidence);
  }
  return invalid(*code);
}

}  // namespace browser_provider
