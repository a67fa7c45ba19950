#include "relay/business/business_failure.hpp"

#include <array>
#include <charconv>
#include <unordered_map>
#include <vector>

#include "platform/business_errors/corvane_business_error_category.hpp"
#include "platform/business_errors/corvane_known_business_error.hpp"
#include "relay/body/json_object.hpp"
#include "relay/body/json_scanner.hpp"

namespace relay {
namespace {

// The business code catalog and the message catalog are the application's own: one table serves the
// relay and the account client.
const std::unordered_map<std::int64_t, wayfern::CorvaneBusinessErrorCategory>& businessCodeCategories() {
  return wayfern::corvaneKnownBusinessCodeCategories();
}
const std::unordered_map<std::string_view, std::int64_t>& businessMessageCodes() {
  return wayfern::corvaneBusinessMessageCodes();
}

constexpr std::string_view kImageExemption = "The image data you provided does not represent a valid image";
constexpr std::array<std::string_view, 4> kAuthenticationRejections = {
    "jwt authentication failed", "api key authentication failed", "service authentication failed",
    "missing authenticated user context"};

std::string_view trimmedJsonWhiteSpace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::optional<std::int64_t> decimalInteger(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<JsonObject> objectMember(const JsonObject& object, std::string_view name) {
  const auto raw = object.raw(name);
  if (!raw) return std::nullopt;
  auto inner = JsonObject::parse(*raw);
  if (!inner) return std::nullopt;
  return std::move(*inner);
}

}  // namespace

std::int64_t businessCode(std::string_view rawValue) {
  rawValue = trimmedJsonWhiteSpace(rawValue);
  if (rawValue.empty()) return 0;
  if (rawValue.front() == '"') {
    const auto text = decodeJsonString(rawValue);
    return text ? decimalInteger(*text).value_or(0) : 0;
  }
  if (rawValue.front() == '-' || (rawValue.front() >= '0' && rawValue.front() <= '9')) {
    return decimalInteger(rawValue).value_or(0);
  }
  return 0;
}

bool isRejectionCode(std::int64_t code) {
  const auto found = businessCodeCategories().find(code);
  if (found == businessCodeCategories().end() || code == 1104) return false;
  using enum wayfern::CorvaneBusinessErrorCategory;
  return found->second != busy && found->second != usageLimited && found->second != serviceFailure;
}

BusinessCode corvaneBusinessCode(const JsonObject& object) {
  for (const std::string_view key : {"msg", "reason", "message"}) {
    const std::string text = object.stringField(key);
    if (trimmedJsonWhiteSpace(text).empty() || !object.raw("code")) continue;
    const std::int64_t code = businessCode(*object.raw("code"));
    if (const auto row = businessMessageCodes().find(text); row != businessMessageCodes().end() && row->second != code) {
      return {code, false};
    }
    return {code, businessCodeCategories().contains(code)};
  }
  std::string text = object.stringField("error");
  if (const auto error = objectMember(object, "error")) {
    text = error->stringField("raw_message");
    if (text.empty()) text = error->stringField("message");
  }
  if (const auto row = businessMessageCodes().find(text); row != businessMessageCodes().end()) return {row->second, true};
  return {};
}

bool isBusinessRejection(int status, std::string_view body) {
  if (body.find(kImageExemption) != std::string_view::npos) return false;
  const auto object = JsonObject::parse(body);
  if (!object) return false;
  if (const auto code = corvaneBusinessCode(*object); code.recognised) return isRejectionCode(code.code);
  if (const auto error = objectMember(*object, "error")) {
    return error->stringField("message") == "NO_QUOTA_REMAINING" && error->stringField("type") == "server_error" &&
           businessCode(error->raw("code").value_or("")) == 403;
  }
  if (status == 401) {
    const std::string error = object->stringField("error");
    for (const auto text : kAuthenticationRejections) {
      if (error == text) return true;
    }
    return false;
  }
  if (status == 403) return object->stringField("code") == "forbidden" && object->stringField("message") == "Access denied";
  return false;
}

std::optional<int> normalizedBusinessStatus(int status, std::string_view capturedBody) {
  int changed = status;
  if (isBusinessRejection(status, capturedBody)) {
    changed = 400;
  } else if (const auto object = JsonObject::parse(capturedBody)) {
    const auto code = corvaneBusinessCode(*object);
    if (code.recognised && !isRejectionCode(code.code) && (status == 200 || status == 402 || status == 429 || status == 500)) {
      changed = 503;
    }
  }
  if (changed == status) return std::nullopt;
  return changed;
}

bool mayCarryBusinessFailure(std::string_view payload) {
  // Only error events, failed responses and events without a type can carry one; the top-level type
  // of an ordinary event is read without decoding the object.
  std::size_t at = skipJsonWhiteSpace(payload, 0);
  if (at >= payload.size() || payload[at] != '{') return true;
  at = skipJsonWhiteSpace(payload, at + 1);
  while (at < payload.size() && payload[at] == '"') {
    const auto nameEnd = scanJsonString(payload, at);
    if (!nameEnd) return true;
    const std::string_view name = payload.substr(at, *nameEnd - at);
    at = skipJsonWhiteSpace(payload, *nameEnd);
    if (at >= payload.size() || payload[at] != ':') return true;
    at = skipJsonWhiteSpace(payload, at + 1);
    const auto valueEnd = scanJsonValue(payload, at);
    if (!valueEnd) return true;
    if (name == "\"type\"") {
      // A type the normalisation cannot read as a text (another value, bytes that are no UTF-8) is no
      // type to it, as good as none.
      const auto type = decodeJsonString(payload.substr(at, *valueEnd - at));
      return !type || type->empty() || *type == "error" || *type == "response.failed";
    }
    at = skipJsonWhiteSpace(payload, *valueEnd);
    if (at >= payload.size() || payload[at] != ',') return true;
    at = skipJsonWhiteSpace(payload, at + 1);
  }
  return true;
}

std::string normalizeBusinessFailureEvent(std::string_view payload) {
  auto event = JsonObject::parse(payload);
  if (!event) return std::string(payload);
  const std::string type = event->stringField("type");
  JsonObject errorObject;
  JsonObject probe;
  std::string detail;
  if (type.empty() || type == "error") {
    errorObject = *event;
    probe = *event;
    detail = std::string(payload);
  } else if (type == "response.failed") {
    const auto response = objectMember(*event, "response");
    if (!response) return std::string(payload);
    const auto error = objectMember(*response, "error");
    if (!error) return std::string(payload);
    errorObject = *error;
    probe.putRaw("error", std::string(*response->raw("error")));
    detail = probe.encode();
  } else {
    return std::string(payload);
  }
  BusinessCode code = corvaneBusinessCode(probe);
  if (!code.recognised && type == "response.failed") {
    const std::string message = errorObject.stringField("message");
    const auto inner = JsonObject::parse(message);
    if (!inner) {
      if (const auto row = businessMessageCodes().find(message); row != businessMessageCodes().end()) {
        code = {row->second, true};
        detail = "{\"error\":" + encodeJsonString(message) + "}";
      }
    } else if (const auto innerCode = corvaneBusinessCode(*inner); innerCode.recognised) {
      code = innerCode;
      detail = message;
    }
  }
  const bool rejection = code.recognised ? isRejectionCode(code.code) : isBusinessRejection(0, detail);
  if (!code.recognised && !rejection) return std::string(payload);
  JsonObject response = objectMember(*event, "response").value_or(JsonObject());
  response.putRaw("error", "{\"code\":\"" + std::string(rejection ? "invalid_prompt" : "corvane_business_error") +
                               "\",\"message\":" + encodeJsonString(detail) + "}");
  response.putString("status", "failed");
  event->putString("type", "response.failed");
  event->putRaw("response", response.encode());
  return event->encode();
}

std::optional<std::string> rewrittenBusinessFailureFrame(std::string_view frame) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const auto feed = frame.find('\n', start);
    lines.push_back(frame.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start));
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  auto withoutCarriageReturn = [](std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  };
  auto isDataLine = [&](std::string_view line) {
    line = withoutCarriageReturn(line);
    return line.size() >= 5 && line.starts_with("data:");
  };
  // One data line (the usual case) is looked at in place; several are joined.
  std::string joined;
  std::string_view payload;
  int dataLines = 0;
  for (const auto line : lines) {
    if (!isDataLine(line)) continue;
    std::string_view value = withoutCarriageReturn(line).substr(5);
    if (value.starts_with(' ')) value.remove_prefix(1);
    if (dataLines == 1) joined = payload;
    if (dataLines >= 1) {
      joined += '\n';
      joined += value;
    } else {
      payload = value;
    }
    ++dataLines;
  }
  if (dataLines > 1) payload = joined;
  if (!mayCarryBusinessFailure(payload)) return std::nullopt;
  const std::string normalized = normalizeBusinessFailureEvent(payload);
  if (normalized == payload) return std::nullopt;
  std::string rebuilt;
  bool dataWritten = false;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const bool last = index + 1 == lines.size();
    const std::string_view line = lines[index];
    if (isDataLine(line)) {
      if (!dataWritten) rebuilt += "data: " + normalized + "\n";
      dataWritten = true;
      continue;
    }
    const std::string_view examined = withoutCarriageReturn(line);
    rebuilt += examined.size() >= 6 && examined.starts_with("event:") ? std::string_view("event: response.failed") : line;
    if (!last) rebuilt += '\n';
  }
  return rebuilt;
}

std::string normalizeBusinessFailureFrame(std::string_view frame) {
  return rewrittenBusinessFailureFrame(frame).value_or(std::string(frame));
}

}  // namespace relay
