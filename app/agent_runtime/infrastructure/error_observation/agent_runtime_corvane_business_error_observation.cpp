#include "app/agent_runtime/infrastructure/error_observation/agent_runtime_corvane_business_error_observation.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/json/json_white_space.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {

namespace {

using Observation = AgentRuntimeCorvaneBusinessErrorObservation;

// The limits of the protocol's strict scan for error bodies: outside text up to the client's line
// limit must not reach the parser with unbounded nesting.
constexpr std::int64_t kMaximumBodyDepth = 64;
constexpr std::int64_t kMaximumBodyValueCount = 100'000;

// The patterns keep their usual reading: "\s" is Unicode white space, "\d" a decimal digit of any
// script, and the detail's "." stops at every line terminator. RE2 matches in linear time.
constexpr std::string_view kWhiteSpace = R"([\t\n\x0B\f\r\x{85}\p{Z}])";
constexpr std::string_view kNotLineTerminator = R"([^\n\x0B\f\r\x{85}\x{2028}\x{2029}])";
constexpr std::string_view kStatusDigits = R"([4-9]\p{Nd}{2})";
constexpr std::string_view kDetailNames = R"(, (?:url|request id|cf-ray|auth error(?: code)?): )";

RE2::Options patternOptions(bool caseSensitive) {
  RE2::Options options;
  options.set_case_sensitive(caseSensitive);
  options.set_log_errors(false);
  return options;
}

std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const auto part : parts) text += part;
  return text;
}

struct Patterns {
  // The closing word boundary of the status pattern is checked after the match: RE2's is ASCII only.
  RE2 status{joined({"^(?:stream disconnected before completion: )?",
                     "(?:unexpected status|exceeded retry limit, last status:)", kWhiteSpace, "+(", kStatusDigits,
                     ")"}),
             patternOptions(false)};
  RE2 transportPrefix{
      joined({"^(?:stream disconnected before completion|rate limit exceeded):", kWhiteSpace, "*"}),
      patternOptions(false)};
  RE2 statusPrefix{joined({"^(?:unexpected status ", kStatusDigits, "(?: [A-Za-z ]+| <unknown status code>)?",
                           "|exceeded retry limit, last status: ", kStatusDigits, "):", kWhiteSpace, "*"}),
                   patternOptions(false)};
  RE2 detailSuffix{joined({kDetailNames, kNotLineTerminator, "*"}), patternOptions(true)};
  RE2 anchoredDetailSuffix{joined({"^", kDetailNames, kNotLineTerminator, "*"}), patternOptions(true)};
};

const Patterns& patterns() {
  static const Patterns compiled;
  return compiled;
}

// A pattern that failed to compile matches nothing.
bool removeFirstMatch(std::string& text, const RE2& pattern) {
  return pattern.ok() && RE2::Replace(&text, pattern, "");
}

void removeEveryMatch(std::string& text, const RE2& pattern) {
  if (pattern.ok()) RE2::GlobalReplace(&text, pattern, "");
}

bool matches(std::string_view text, const RE2& pattern) { return pattern.ok() && RE2::PartialMatch(text, pattern); }


// The position just after the brace that closes the object opening at position 0, if it closes.
std::optional<std::size_t> endOfLeadingObject(std::string_view text) {
  std::int64_t depth = 0;
  bool insideString = false;
  for (std::size_t position = 0; position < text.size(); ++position) {
    const char byte = text[position];
    if (insideString) {
      if (byte == '\\') {
        ++position;
      } else if (byte == '"') {
        insideString = false;
      }
    } else if (byte == '"') {
      insideString = true;
    } else if (byte == '{') {
      ++depth;
    } else if (byte == '}' && --depth == 0) {
      return position + 1;
    }
  }
  return std::nullopt;
}

// The object an error body holds, after the strict scan has bounded it; nothing for any other body.
std::optional<VadedJSONObject> bodyRoot(std::string_view body) {
  if (!Observation::isCompleteJSONText(body)) return std::nullopt;
  foundation::JsonReadOptions options;
  options.maximumDepth = static_cast<std::size_t>(kMaximumBodyDepth);
  options.duplicateMembers = foundation::DuplicateMemberPolicy::keepLast;
  options.allowScalarTopLevel = true;
  auto value = foundation::readJson(body, options);
  if (!value) return std::nullopt;
  auto* object = value->ifObject();
  if (object == nullptr) return std::nullopt;
  return std::move(*object);
}

std::optional<std::string> trimmedMember(const VadedJSONObject& object, std::string_view name) {
  const auto member = object.find(name);
  if (member == object.end()) return std::nullopt;
  return Observation::trimmedNonEmptyString(member->second);
}

bool isAccountCategory(CorvaneBusinessErrorCategory category) {
  switch (category) {
    case CorvaneBusinessErrorCategory::authenticationRequired:
    case CorvaneBusinessErrorCategory::credentialInvalid:
    case CorvaneBusinessErrorCategory::newPlanRequired:
    case CorvaneBusinessErrorCategory::upgradeRequired:
    case CorvaneBusinessErrorCategory::usageLimited:
      return true;
    default:
      return false;
  }
}

Observation::Verdict verdictFromCode(const VadedJSONObject& root, const VadedJSONValue& code) {
  const auto businessCode = Observation::integerValue(code);
  if (!businessCode) return {};
  for (const std::string_view name : {"msg", "reason", "message"}) {
    const auto text = trimmedMember(root, name);
    if (!text) continue;
    const auto known = corvaneKnownBusinessError(std::string_view(*text));
    if (known && known->code != *businessCode) return {known->code, false};
  }
  const auto known = corvaneKnownBusinessError(*businessCode);
  return {*businessCode, known && isAccountCategory(known->category)};
}

Observation::Verdict verdictFromMessage(const std::optional<VadedJSONObject>& root, std::string_view body,
                                        std::optional<std::int64_t> status) {
  const VadedJSONObject* detail = nullptr;
  if (root) {
    if (const auto error = root->find("error"); error != root->end()) detail = error->second.ifObject();
  }
  // Views into the members or the body: error texts may be as large as a protocol line.
  std::optional<std::string> detailMessage;
  std::optional<std::string> rootError;
  if (detail != nullptr) detailMessage = trimmedMember(*detail, "message");
  if (!detailMessage && root) rootError = trimmedMember(*root, "error");
  const std::string_view message = detailMessage ? *detailMessage : rootError ? *rootError : body;
  std::optional<std::string> detailRawMessage;
  if (detail != nullptr) detailRawMessage = trimmedMember(*detail, "raw_message");
  const std::string_view rawMessage = detailRawMessage ? std::string_view(*detailRawMessage) : message;

  if (const auto known = corvaneKnownBusinessError(rawMessage)) {
    return {known->code, isAccountCategory(known->category)};
  }
  if (message == "NO_QUOTA_REMAINING") return {std::nullopt, true};
  const bool statusAllowsKeyFailure = !status || *status == 400 || *status == 401;
  if (statusAllowsKeyFailure && message == "api key authentication failed") return {std::nullopt, true};
  return {};
}

// The "error" object of a failed "turn/completed", or nothing.
const VadedJSONObject* failedTurnError(std::string_view method, const std::optional<VadedJSONValue>& params) {
  if (method != "turn/completed" || !params) return nullptr;
  const auto* turn = params->find("turn");
  if (turn == nullptr || turn->ifObject() == nullptr) return nullptr;
  const auto* status = turn->findString("status");
  if (status == nullptr || *status != "failed") return nullptr;
  const auto* error = turn->find("error");
  return error == nullptr ? nullptr : error->ifObject();
}

std::optional<std::int64_t> reportedHTTPStatus(const VadedJSONObject& error) {
  const auto info = error.find("vadedErrorInfo");
  if (info == error.end()) return std::nullopt;
  for (const std::string_view name : {"httpConnectionFailed", "responseStreamConnectionFailed",
                                      "responseStreamDisconnected", "responseTooManyFailedAttempts"}) {
    const auto* failure = info->second.find(name);
    if (failure == nullptr) continue;
    const auto* code = failure->find("httpStatusCode");
    if (code == nullptr) continue;
    const auto status = Observation::integerValue(*code);
    if (status && *status >= 400 && *status <= 999) return status;
  }
  return std::nullopt;
}

// The status of the failed turn: the runtime's structured report first, else the first text naming one.
std::optional<std::int64_t> turnHTTPStatus(const VadedJSONObject& error, const std::vector<std::string_view>& texts) {
  if (auto status = reportedHTTPStatus(error)) return status;
  for (const auto text : texts) {
    if (auto status = Observation::httpStatus(text)) return status;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Observation::Service> Observation::serviceFromRawValue(std::string_view text) {
  return foundation::caseFromName<Service>(text);
}

std::string_view Observation::rawValue(Service service) {
  return foundation::caseName(service);
}

std::optional<std::int64_t> Observation::httpStatus(std::string_view text) {
  const auto& pattern = patterns().status;
  if (!pattern.ok()) return std::nullopt;
  re2::StringPiece digits;
  if (!RE2::PartialMatch(text, pattern, &digits)) return std::nullopt;
  const auto end = static_cast<std::size_t>(digits.data() + digits.size() - text.data());
  // The closing word boundary: no word character may follow the digits.
  if (foundation::text::isWordCharacter(foundation::text::decodeScalar(text, end).scalar)) return std::nullopt;
  // Digits of other scripts match the pattern but are no decimal status.
  std::int64_t status = 0;
  const auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), status);
  if (error != std::errc() || last != digits.data() + digits.size()) return std::nullopt;
  return status;
}

std::string Observation::errorBody(std::string_view text) {
  std::string body(foundation::text::trimmedWhiteSpace(text));
  for (int round = 0; round < 3; ++round) {
    const bool removedTransport = removeFirstMatch(body, patterns().transportPrefix);
    const bool removedStatus = removeFirstMatch(body, patterns().statusPrefix);
    if (!removedTransport && !removedStatus) break;
  }
  if (body.starts_with('{')) {
    const auto objectEnd = endOfLeadingObject(body);
    if (!objectEnd) return body;
    const auto rest = foundation::text::trimmedWhiteSpace(std::string_view(body).substr(*objectEnd));
    if (rest.empty() || matches(rest, patterns().anchoredDetailSuffix)) body.resize(*objectEnd);
    return body;
  }
  removeEveryMatch(body, patterns().detailSuffix);
  return std::string(foundation::text::trimmedWhiteSpace(body));
}

bool Observation::isCompleteJSONText(std::string_view text) {
  const auto end = VadedJSONLCodec::scanStrictJSONValue(text, foundation::skipJsonWhiteSpace(text, 0),
                                                        {kMaximumBodyDepth, kMaximumBodyValueCount});
  return end && foundation::skipJsonWhiteSpace(text, *end) == text.size();
}

std::optional<std::string> Observation::trimmedNonEmptyString(const VadedJSONValue& value) {
  const auto* text = value.ifString();
  if (text == nullptr) return std::nullopt;
  const auto result = foundation::text::trimmedWhiteSpace(*text);
  if (result.empty()) return std::nullopt;
  return std::string(result);
}

std::optional<std::int64_t> Observation::integerValue(const VadedJSONValue& value) {
  if (const auto* integer = value.ifInteger()) return *integer;
  const auto* text = value.ifString();
  if (text == nullptr) return std::nullopt;
  std::string_view digits = *text;
  const bool negative = digits.starts_with('-');
  if (negative || digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Parsed with its sign, so the most negative value fits.
  const std::string_view signedDigits = negative ? std::string_view(*text) : digits;
  std::int64_t result = 0;
  const auto [last, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), result);
  if (error != std::errc() || last != signedDigits.data() + signedDigits.size()) return std::nullopt;
  return result;
}

Observation::TextClassification Observation::classifyErrorText(std::string_view text,
                                                               std::optional<std::int64_t> status) {
  if (const auto own = httpStatus(text); own && status && *own != *status) return std::nullopt;
  const auto body = errorBody(text);
  const auto root = bodyRoot(body);
  if (root) {
    const auto code = root->find("code");
    const bool hasMessage = trimmedMember(*root, "msg") || trimmedMember(*root, "reason") ||
                            trimmedMember(*root, "message");
    if (code != root->end() && hasMessage) return verdictFromCode(*root, code->second);
  }
  return verdictFromMessage(root, body, status);
}

std::optional<foundation::Uuid> Observation::vodiDUDCredentialRevision(std::string_view text) {
  if (const auto status = httpStatus(text); status && *status != 401) return std::nullopt;
  const auto root = bodyRoot(errorBody(text));
  if (!root) return std::nullopt;
  const auto authentication = root->find("corvaneTalvoAuthentication");
  if (authentication == root->end() || authentication->second.ifObject() == nullptr) return std::nullopt;
  const auto* source = authentication->second.findString("source");
  if (source == nullptr || *source != "vodidudUpstream") return std::nullopt;
  const auto revision = trimmedMember(*authentication->second.ifObject(), "credentialRevision");
  if (!revision) return std::nullopt;
  return foundation::Uuid::parse(*revision);
}

bool Observation::observeTurnFailure(std::string_view method, const std::optional<VadedJSONValue>& params,
                                     Service service) {
  if (service != Service::corvane) return false;
  const auto* error = failedTurnError(method, params);
  if (error == nullptr) return false;
  std::vector<std::string_view> texts;
  for (const std::string_view name : {"message", "additionalDetails"}) {
    if (const auto* text = foundation::findString(*error, name)) texts.emplace_back(*text);
  }
  const auto status = turnHTTPStatus(*error, texts);
  std::set<std::int64_t> businessCodes;
  bool accountFailure = false;
  for (const auto text : texts) {
    const auto verdict = classifyErrorText(text, status);
    if (!verdict) continue;
    if (verdict->businessCode) businessCodes.insert(*verdict->businessCode);
    accountFailure = accountFailure || verdict->accountFailure;
  }
  return businessCodes.size() < 2 && accountFailure;
}

std::optional<foundation::Uuid> Observation::rejectedVodiDUDCredentialRevision(
    std::string_view method, const std::optional<VadedJSONValue>& params, Service service) {
  if (service != Service::vodidud) return std::nullopt;
  const auto* error = failedTurnError(method, params);
  if (error == nullptr) return std::nullopt;
  std::vector<std::string_view> texts;
  for (const std::string_view name : {"message", "additionalDetails"}) {
    const auto* member = foundation::findString(*error, name);
    if (member == nullptr) continue;
    const auto text = foundation::text::trimmedWhiteSpace(*member);
    if (!text.empty()) texts.push_back(text);
  }
  if (const auto status = turnHTTPStatus(*error, texts); status && *status != 401) return std::nullopt;
  std::set<foundation::Uuid> revisions;
  for (const auto text : texts) {
    if (const auto revision = vodiDUDCredentialRevision(text)) revisions.insert(*revision);
  }
  if (revisions.size() != 1) return std::nullopt;
  return *revisions.begin();
}

}  // namespace wayfern
