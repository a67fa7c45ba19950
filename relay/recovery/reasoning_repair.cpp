#include "relay/recovery/reasoning_repair.hpp"

#include <set>

#include "foundation/crypto/sha256.hpp"
#include "foundation/text/white_space.hpp"
#include "relay/body/json_object.hpp"
#include "relay/body/json_scanner.hpp"

namespace relay {
namespace {

constexpr std::string_view kRejectedItemLead = "The encrypted content for item ";
constexpr std::string_view kRejectedItemTail = " could not be verified.";
constexpr std::string_view kReasonLead = " Reason: ";

bool isASCIIAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

struct ReasoningStretch {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The stretch of the "input" array at `at` that removes the element of that id, commas included.
std::optional<ReasoningStretch> rejectedReasoningRange(std::string_view body, std::size_t at, std::string_view id) {
  if (at >= body.size() || body[at] != '[') return std::nullopt;
  std::optional<ReasoningStretch> found;
  std::size_t previousEnd = std::string_view::npos;
  bool matchedLast = false;
  at = skipJsonWhiteSpace(body, at + 1);
  if (at < body.size() && body[at] == ']') return std::nullopt;
  for (;;) {
    const auto end = scanJsonValue(body, at);
    if (!end) return std::nullopt;
    auto element = JsonObject::parse(body.substr(at, *end - at));
    if (!element) return std::nullopt;
    if (matchedLast) {
      // The matched element was the first: cut up to just after the comma that follows it.
      found->end = body.find(',', found->end) + 1;
      matchedLast = false;
    }
    if (element->stringField("id") == id && element->raw("id").has_value()) {
      if (found) return std::nullopt;
      if (element->stringField("type") != "reasoning" ||
          foundation::text::isBlank(element->stringField("encrypted_content"))) {
        return std::nullopt;
      }
      if (previousEnd != std::string_view::npos) {
        found = ReasoningStretch{body.rfind(',', at), *end};
      } else {
        found = ReasoningStretch{at, *end};
        matchedLast = true;
      }
    }
    previousEnd = *end;
    at = skipJsonWhiteSpace(body, *end);
    if (at >= body.size()) return std::nullopt;
    if (body[at] == ']') return found;
    at = skipJsonWhiteSpace(body, at + 1);
  }
}

}  // namespace

bool validReasoningID(std::string_view id) {
  if (!id.starts_with("rs_") || id.size() == 3) return false;
  const auto rest = id.substr(3);
  for (std::size_t index = 0; index < rest.size(); ++index) {
    const char c = rest[index];
    if (isASCIIAlphanumeric(c)) continue;
    if ((c == '_' || c == '-') && index != 0 && index + 1 != rest.size()) continue;
    return false;
  }
  return true;
}

std::string rejectedReasoningID(std::string_view body) {
  const auto refusal = JsonObject::parse(body);
  const auto rawError = refusal ? refusal->raw("error") : std::nullopt;
  const auto error = rawError ? JsonObject::parse(*rawError) : std::unexpected(std::string());
  if (!error || error->stringField("type") != "invalid_request_error" ||
      error->stringField("code") != "invalid_encrypted_content") {
    return {};
  }
  const std::string message = error->stringField("message");
  if (message.size() < 31 || !message.starts_with(kRejectedItemLead)) return {};
  const auto tailAt = message.find(kRejectedItemTail, kRejectedItemLead.size());
  if (tailAt == std::string::npos) return {};
  std::string id = message.substr(kRejectedItemLead.size(), tailAt - kRejectedItemLead.size());
  if (!validReasoningID(id)) return {};
  const std::string_view tail = std::string_view(message).substr(tailAt + kRejectedItemTail.size());
  if (tail.empty()) return id;
  if (!tail.starts_with(kReasonLead)) return {};
  const auto reason = tail.substr(kReasonLead.size());
  if (foundation::text::isBlank(reason) || reason.find("rs_") != std::string_view::npos ||
      reason.find("Reason:") != std::string_view::npos || reason.find_first_of("\r\n") != std::string_view::npos) {
    return {};
  }
  return id;
}

std::optional<std::string> withoutRejectedReasoning(std::string_view body, std::string_view id) {
  if (!validReasoningID(id)) return std::nullopt;
  std::size_t at = skipJsonWhiteSpace(body, 0);
  if (at >= body.size() || body[at] != '{') return std::nullopt;
  const auto objectEnd = scanJsonValue(body, at);
  if (!objectEnd || skipJsonWhiteSpace(body, *objectEnd) != body.size()) return std::nullopt;
  std::set<std::string, std::less<>> names;
  std::optional<ReasoningStretch> stretch;
  bool sawInput = false;
  at = skipJsonWhiteSpace(body, at + 1);
  while (body[at] != '}') {
    const auto nameEnd = scanJsonString(body, at);
    if (!nameEnd) return std::nullopt;
    auto name = decodeJsonString(body.substr(at, *nameEnd - at));
    if (!name || !names.insert(*name).second) return std::nullopt;
    at = skipJsonWhiteSpace(body, skipJsonWhiteSpace(body, *nameEnd) + 1);
    if (*name == "input") {
      sawInput = true;
      stretch = rejectedReasoningRange(body, at, id);
      if (!stretch) return std::nullopt;
    }
    const auto valueEnd = scanJsonValue(body, at);
    if (!valueEnd) return std::nullopt;
    at = skipJsonWhiteSpace(body, *valueEnd);
    if (body[at] == ',') at = skipJsonWhiteSpace(body, at + 1);
  }
  if (!sawInput) return std::nullopt;
  return std::string(body.substr(0, stretch->begin)) + std::string(body.substr(stretch->end));
}

void deriveIdempotencyKeys(HeaderList& headers, std::string_view seed) {
  for (const std::string_view name : {"Idempotency-Key", "X-Idempotency-Key"}) {
    const auto values = headers.values(name);
    if (values.empty() || values.front().empty()) continue;
    headers.set(name, foundation::sha256Hex(std::string(seed) + ":" + values.front()));
  }
}

}  // namespace relay
