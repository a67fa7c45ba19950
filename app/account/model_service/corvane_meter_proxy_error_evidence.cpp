#include "app/account/model_service/corvane_meter_proxy_error_evidence.hpp"

#include <charconv>
#include <expected>
#include <variant>

#include "platform/business_errors/corvane_known_business_error.hpp"
#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"
#include "app/shared_values/identifier_text.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/json/json_white_space.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

constexpr VadedJSONScanLimits kErrorBodyScanLimits{64, 100'000};
constexpr std::size_t kMaximumEvidenceTextGraphemes = 512;
constexpr std::size_t kMaximumBoundedIdentifierBytes = 128;

using ErrorBodyCode = std::variant<std::int64_t, std::string>;

// The error body's members as read; a member of an unexpected JSON type makes the body unusable.
struct ErrorBodyObject {
  std::optional<ErrorBodyCode> code;
  std::optional<std::string> message;
  std::optional<std::string> rawMessage;
  std::optional<std::string> type;
};

struct ErrorBodyEnvelope {
  std::optional<ErrorBodyCode> code;
  std::optional<std::string> message;
  std::optional<std::string> legacyMessage;
  std::optional<std::string> reason;
  std::optional<std::string> errorText;
  std::optional<ErrorBodyObject> errorObject;
};

struct UnusableErrorBody {};

template <class T>
using ErrorBodyRead = std::expected<T, UnusableErrorBody>;

const foundation::Json* presentMember(const foundation::JsonObject& object, std::string_view key) {
  const foundation::Json* member = foundation::findMember(object, key);
  return member && !member->isNull() ? member : nullptr;
}

ErrorBodyRead<std::optional<std::string>> readText(const foundation::JsonObject& object, std::string_view key) {
  const foundation::Json* member = presentMember(object, key);
  if (!member) return std::nullopt;
  if (const auto* text = member->ifString()) return *text;
  return std::unexpected(UnusableErrorBody{});
}

ErrorBodyRead<std::optional<ErrorBodyCode>> readCode(const foundation::JsonObject& object) {
  const foundation::Json* member = presentMember(object, "code");
  if (!member) return std::nullopt;
  if (const auto* integer = member->ifInteger()) return ErrorBodyCode(*integer);
  if (const auto* text = member->ifString()) return ErrorBodyCode(*text);
  return std::unexpected(UnusableErrorBody{});
}

ErrorBodyRead<ErrorBodyObject> readErrorObject(const foundation::Json& json) {
  const auto* object = json.ifObject();
  if (!object) return std::unexpected(UnusableErrorBody{});
  auto code = readCode(*object);
  auto message = readText(*object, "message");
  auto rawMessage = readText(*object, "raw_message");
  auto type = readText(*object, "type");
  if (!code || !message || !rawMessage || !type) return std::unexpected(UnusableErrorBody{});
  return ErrorBodyObject{std::move(*code), std::move(*message), std::move(*rawMessage), std::move(*type)};
}

ErrorBodyRead<ErrorBodyEnvelope> readEnvelope(const foundation::Json& json) {
  const auto* object = json.ifObject();
  if (!object) return std::unexpected(UnusableErrorBody{});
  auto code = readCode(*object);
  auto message = readText(*object, "message");
  auto legacyMessage = readText(*object, "msg");
  auto reason = readText(*object, "reason");
  if (!code || !message || !legacyMessage || !reason) return std::unexpected(UnusableErrorBody{});
  ErrorBodyEnvelope envelope{std::move(*code), std::move(*message), std::move(*legacyMessage), std::move(*reason), {}, {}};
  if (const foundation::Json* error = presentMember(*object, "error")) {
    if (const auto* text = error->ifString()) {
      envelope.errorText = *text;
    } else {
      auto errorObject = readErrorObject(*error);
      if (!errorObject) return std::unexpected(UnusableErrorBody{});
      envelope.errorObject = std::move(*errorObject);
    }
  }
  return envelope;
}

// Exactly one JSON value between optional white space, within the scan limits.
std::optional<foundation::Json> scannedBody(std::string_view body) {
  const std::size_t start = foundation::skipJsonWhiteSpace(body, 0);
  const auto end = VadedJSONLCodec::scanStrictJSONValue(body, start, kErrorBodyScanLimits);
  if (!end || foundation::skipJsonWhiteSpace(body, *end) != body.size()) return std::nullopt;
  foundation::JsonReadOptions options;
  options.maximumDepth = static_cast<std::size_t>(kErrorBodyScanLimits.maximumJSONDepth);
  auto json = foundation::readJson(body.substr(start, *end - start), options);
  if (!json) return std::nullopt;
  return std::move(*json);
}

std::optional<std::string> bounded(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string(foundation::text::prefixOfGraphemes(*text, kMaximumEvidenceTextGraphemes));
}

std::string codeText(const ErrorBodyCode& code) {
  if (const auto* integer = std::get_if<std::int64_t>(&code)) return std::to_string(*integer);
  return std::get<std::string>(code);
}

// "+" or "-" then ASCII digits, within the signed 64-bit range.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const std::string_view parsed = text.front() == '+' ? digits : text;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
  if (error != std::errc() || end != parsed.data() + parsed.size()) return std::nullopt;
  return value;
}

bool presentAndNotEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

std::optional<std::int64_t> businessCodeOf(const ErrorBodyEnvelope& envelope, const std::optional<std::string>& message,
                                           const std::optional<std::string>& rawMessage) {
  std::optional<std::int64_t> candidate;
  const bool mayCarryCode = presentAndNotEmpty(envelope.legacyMessage) || presentAndNotEmpty(envelope.reason) ||
                            presentAndNotEmpty(envelope.message);
  if (mayCarryCode && envelope.code) {
    if (const auto* integer = std::get_if<std::int64_t>(&*envelope.code)) {
      candidate = *integer;
    } else {
      candidate = decimalInteger(std::get<std::string>(*envelope.code));
    }
  }
  if (candidate) {
    if (message) {
      if (auto listed = corvaneKnownBusinessError(std::string_view(*message)); listed && listed->code != *candidate) {
        return std::nullopt;
      }
    }
    if (corvaneKnownBusinessError(*candidate)) return candidate;
    return std::nullopt;
  }
  const auto& text = rawMessage ? rawMessage : message;
  if (!text) return std::nullopt;
  if (auto listed = corvaneKnownBusinessError(std::string_view(*text))) return listed->code;
  return std::nullopt;
}

}  // namespace

CorvaneMeterProxyErrorEvidence CorvaneMeterProxyErrorEvidence::init(std::int64_t statusCode,
                                                                    std::string_view responseBody) {
  CorvaneMeterProxyErrorEvidence evidence;
  evidence.statusCode = statusCode;
  evidence.meaning = CorvaneMeterProxyErrorMeaning::classify(statusCode, std::nullopt, std::nullopt, std::nullopt,
                                                             std::nullopt);
  const auto json = scannedBody(responseBody);
  if (!json) return evidence;
  const auto envelope = readEnvelope(*json);
  if (!envelope) return evidence;

  const ErrorBodyObject* object = envelope->errorObject ? &*envelope->errorObject : nullptr;
  if (object && object->code) {
    evidence.responseCode = codeText(*object->code);
  } else if (envelope->code) {
    evidence.responseCode = codeText(*envelope->code);
  }
  for (const auto* candidate : {object ? &object->message : nullptr, &envelope->errorText, &envelope->message,
                                &envelope->legacyMessage, &envelope->reason}) {
    if (candidate && *candidate) {
      evidence.message = bounded(*candidate);
      break;
    }
  }
  if (object) {
    evidence.rawMessage = bounded(object->rawMessage);
    evidence.type = bounded(object->type);
  }
  evidence.businessCode = businessCodeOf(*envelope, evidence.message, evidence.rawMessage);
  evidence.meaning = CorvaneMeterProxyErrorMeaning::classify(statusCode, evidence.responseCode, evidence.businessCode,
                                                             evidence.message, evidence.type);
  return evidence;
}

std::optional<CorvaneCredentialInvalidation> credentialInvalidationReason(const CorvaneMeterProxyErrorEvidence& evidence) {
  if (evidence.meaning.businessCategory() != CorvaneBusinessErrorCategory::credentialInvalid) return std::nullopt;
  if (!presentAndNotEmpty(evidence.responseCode)) return std::nullopt;
  const auto code = decimalInteger(*evidence.responseCode);
  const auto& message = evidence.message ? evidence.message : evidence.rawMessage;
  if (!code || !message) return std::nullopt;
  return CorvaneCredentialInvalidation::fromEvidence(CorvaneAPIErrorEvidence{*code, *message});
}

void addModelFacingEvidence(VadedJSONObject& object, const CorvaneMeterProxyErrorEvidence& evidence) {
  object["statusCode"] = evidence.statusCode;
  object["corvaneMeaning"] = evidence.meaning.code();
  if (evidence.businessCode) object["corvaneBusinessCode"] = *evidence.businessCode;
  if (evidence.meaning == CorvaneMeterProxyErrorMeaning::Plain::quotaExhausted) {
    object["providerCode"] = "NO_QUOTA_REMAINING";
  } else if (evidence.responseCode && isBoundedIdentifierText(*evidence.responseCode)) {
    object["providerCode"] = *evidence.responseCode;
  }
}

bool isBoundedIdentifierText(std::string_view text) {
  return !text.empty() && text.size() <= kMaximumBoundedIdentifierBytes && !containsNonIdentifierByte(text);
}

}  // namespace wayfern
