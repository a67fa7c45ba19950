#include "relay/business/business_failure.hpp"

#include <array>
#include <charconv>
#include <map>
#include <vector>

#include "relay/body/json_scanner.hpp"

namespace relay {
namespace {

enum class BusinessCategory {
  credentialInvalid, authenticationRequired, newPlanRequired, upgradeRequired, usageLimited, providerAccess, busy,
  invalidRequest, inputLimit, cancelled, contentPolicy, modelUnavailable, regionUnavailable, updateRequired, payment,
  permission, notFound, conflict, serviceFailure
};

const std::map<std::int64_t, BusinessCategory>& businessCodeCategories() {
  static const auto table = [] {
    using enum BusinessCategory;
    const std::vector<std::pair<BusinessCategory, std::vector<std::int64_t>>> rows = {
        {credentialInvalid, {1001, 1002, 1003, 1011, 1012, 1013, 1018}},
        {authenticationRequired, {608, 1215, 5001}},
        {newPlanRequired, {705, 706, 707}},
        {upgradeRequired, {609, 616, 617, 700, 701, 702, 703, 704, 1102, 1107, 1112, 1113, 1117, 1118, 1123, 1124, 1127,
                           1128, 1129, 1130, 1134, 1137, 1142, 1518, 3501, 4000, 5811, 5812}},
        {usageLimited, {429, 610, 1101, 1109, 1110, 1111, 1114, 1122, 1125, 1131, 1135, 1136, 1138, 1139, 1140, 1141, 1144,
                        1145, 1504, 1706, 3601}},
        {providerAccess, {1103, 1104, 1108, 3504}},
        {busy, {750, 1501, 1502, 1505, 1510, 1511, 1512, 1514, 1515, 1519, 1520, 2401, 3105, 3502, 3503, 3507}},
        {invalidRequest, {600, 601, 604, 605, 613, 614, 1000, 1004, 1005, 1006, 1009, 1010, 1019, 1120, 1205, 1206, 1208,
                          1209, 1213, 1214, 1216, 1217, 1218, 1219, 1220, 1401, 1601, 1602, 1605, 1701, 2009, 2020, 2402,
                          3106, 5005}},
        {inputLimit, {603, 606, 1121, 1224, 1802, 2003, 2004, 2005, 3506, 5501}},
        {cancelled, {607, 612, 1503, 1506, 1509, 1513}},
        {contentPolicy, {1115, 1126, 1132, 1517, 1801}},
        {modelUnavailable, {615, 3500}},
        {regionUnavailable, {1610}},
        {updateRequired, {1020}},
        {payment, {1201, 1202, 1210, 1212, 1221}},
        {permission, {403, 1203, 1403, 1606, 3000, 5006, 5007, 5008, 5104}},
        {notFound, {404, 2007, 2021, 3101, 5102}},
        {conflict, {1008, 1014, 1015, 1016, 1017, 1133, 1204, 1211, 1222, 1223, 1234, 1402, 1703, 1704, 2006}},
        {serviceFailure, {-2, -1, 500, 611, 1007, 1116, 1119, 1207, 1301, 1302, 1507, 1508, 1516, 1603, 1604, 1702, 1705,
                          1720, 1800, 2001, 2002, 2008, 2010, 2011, 2012, 2013, 2014, 2015, 2016, 2017, 2018, 2019, 3102,
                          3103, 3104, 3505, 5002, 5003, 5004, 5009, 5101, 5103, 5105, 5106, 5107}},
    };
    std::map<std::int64_t, BusinessCategory> codes;
    for (const auto& [category, list] : rows) {
      for (const auto code : list) codes.emplace(code, category);
    }
    return codes;
  }();
  return table;
}

// The quoted rows; the service's own texts of the remaining rows are not known here, so those
// messages are recognised by code only.
const std::map<std::string, std::int64_t, std::less<>>& businessMessageCodes() {
  static const std::map<std::string, std::int64_t, std::less<>> table = {
      {"invalid hash id", 601},
      {"Too many words in the query. Please shorten it.", 603},
      {"invalid embedding id", 604},
      {"invalid conversation id", 605},
      {"Too many words in the system. Please shorten it.", 606},
      {"request canceled", 607},
      {"Please login to use this feature.", 608},
      {"Your twitter gift has been deposited.", 611},
      {"ShouldBreakLLMStream", 612},
      {"Invalid language code", 613},
      {"The current language is not supported", 614},
      {"Invalid AI model", 615},
      {"Insufficient Basic Credit.", 700},
      {"BasicCreditInsufficient", 700},
      {"Insufficient Advanced Credit.", 701},
      {"AdvancedCreditInsufficient", 701},
      {"Insufficient Elite Credit.", 702},
      {"EliteCreditInsufficient", 702},
      {"Insufficient New Basic Credit.", 703},
      {"NewBasicCreditInsufficient", 703},
      {"Insufficient New Advanced Credit.", 704},
      {"NewAdvancedCreditInsufficient", 704},
      {"The server is busy. Please try again later, or switch to another model.", 750},
  };
  return table;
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
  using enum BusinessCategory;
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

std::string normalizeBusinessFailureFrame(std::string_view frame) {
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
  std::string payload;
  bool first = true;
  for (const auto line : lines) {
    if (!isDataLine(line)) continue;
    std::string_view value = withoutCarriageReturn(line).substr(5);
    if (value.starts_with(' ')) value.remove_prefix(1);
    if (!first) payload += '\n';
    payload += value;
    first = false;
  }
  const std::string normalized = normalizeBusinessFailureEvent(payload);
  if (normalized == payload) return std::string(frame);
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

}  // namespace relay
