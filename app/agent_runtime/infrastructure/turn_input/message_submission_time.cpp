#include "app/agent_runtime/infrastructure/turn_input/message_submission_time.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "app/agent_runtime/infrastructure/turn_input/internet_date_time.hpp"

namespace wayfern {

namespace {

constexpr std::string_view kOpeningTag = R"(<corvane_talvo_message_submission_time version="1">)";
constexpr std::string_view kClosingTag = "</corvane_talvo_message_submission_time>";
constexpr std::string_view kSubmittedAtPrefix = "submitted_at: ";
constexpr std::string_view kTimeZonePrefix = "timezone: ";
constexpr std::size_t kLineCount = 6;

// The text's lines, or nothing unless it has exactly six.
std::optional<std::array<std::string_view, kLineCount>> sixLines(std::string_view text) {
  std::array<std::string_view, kLineCount> lines;
  std::size_t count = 0;
  while (true) {
    const auto end = text.find('\n');
    if (count == kLineCount) return std::nullopt;
    lines[count++] = text.substr(0, end);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (count != kLineCount) return std::nullopt;
  return lines;
}

bool hasBlockForm(std::string_view text) {
  const auto lines = sixLines(text);
  if (!lines) return false;
  const auto& [first, second, opening, submittedAt, timeZone, closing] = *lines;
  if (!first.empty() || !second.empty() || opening != kOpeningTag || closing != kClosingTag) return false;
  if (!submittedAt.starts_with(kSubmittedAtPrefix) || !timeZone.starts_with(kTimeZonePrefix)) return false;
  if (!MessageSubmissionTimeZone::named(timeZone.substr(kTimeZonePrefix.size()))) return false;
  return parseInternetDateTime(submittedAt.substr(kSubmittedAtPrefix.size())).has_value();
}

VadedJSONValue byteRange(std::int64_t end) { return VadedJSONObject{{"start", 0}, {"end", end}}; }

}  // namespace

std::string messageSubmissionTimeText(std::chrono::system_clock::time_point submittedAt,
                                      const MessageSubmissionTimeZone& timeZone) {
  std::string text = "\n\n";
  text += kOpeningTag;
  text += '\n';
  text += kSubmittedAtPrefix;
  text += formatInternetDateTime(submittedAt, timeZone.offsetAt(submittedAt));
  text += '\n';
  text += kTimeZonePrefix;
  text += timeZone.identifier();
  text += '\n';
  text += kClosingTag;
  return text;
}

VadedJSONValue messageSubmissionTimeItem(std::chrono::system_clock::time_point submittedAt,
                                         const MessageSubmissionTimeZone& timeZone) {
  std::string text = messageSubmissionTimeText(submittedAt, timeZone);
  const auto byteCount = static_cast<std::int64_t>(text.size());
  VadedJSONObject element{{"byteRange", byteRange(byteCount)},
                          {"placeholder", VadedJSONValue(kMessageSubmissionTimePlaceholder)}};
  return VadedJSONObject{{"type", "text"},
                         {"text", std::move(text)},
                         {"text_elements", VadedJSONArray{VadedJSONValue(std::move(element))}}};
}

bool isMessageSubmissionTimeItem(const VadedJSONValue& item) {
  const std::string* type = item.findString("type");
  if (type == nullptr || *type != "text") return false;
  const std::string* text = item.findString("text");
  if (text == nullptr) return false;
  const auto* elementsValue = item.find("text_elements");
  const VadedJSONArray* elements = elementsValue ? elementsValue->ifArray() : nullptr;
  if (elements == nullptr || elements->size() != 1 || (*elements)[0].ifObject() == nullptr) return false;
  const auto& element = (*elements)[0];
  const std::string* placeholder = element.findString("placeholder");
  if (placeholder == nullptr || *placeholder != kMessageSubmissionTimePlaceholder) return false;
  const auto* range = element.find("byteRange");
  if (range == nullptr || *range != byteRange(static_cast<std::int64_t>(text->size()))) return false;
  return hasBlockForm(*text);
}

std::expected<VadedJSONValue, AgentRuntimeBusFailure> appendMessageSubmissionTime(
    VadedJSONValue params, AgentRuntimeMethod method, std::chrono::system_clock::time_point submittedAt) {
  return appendMessageSubmissionTime(std::move(params), method, submittedAt, MessageSubmissionTimeZone::current());
}

std::expected<VadedJSONValue, AgentRuntimeBusFailure> appendMessageSubmissionTime(
    VadedJSONValue params, AgentRuntimeMethod method, std::chrono::system_clock::time_point submittedAt,
    const MessageSubmissionTimeZone& timeZone) {
  VadedJSONObject* object = params.ifObject();
  if (object == nullptr) {
    return std::unexpected(AgentRuntimeBusFailure::invalidPayload(method, AgentRuntimePayloadFailure::expectedObject()));
  }
  const auto input = object->find("input");
  VadedJSONArray* items = input != object->end() ? input->second.ifArray() : nullptr;
  if (items == nullptr) {
    return std::unexpected(
        AgentRuntimeBusFailure::invalidPayload(method, AgentRuntimePayloadFailure::turnInputMustBeArray()));
  }
  if (items->empty() || std::ranges::any_of(*items, isMessageSubmissionTimeItem)) return params;
  items->push_back(messageSubmissionTimeItem(submittedAt, timeZone));
  return params;
}

}  // namespace wayfern
