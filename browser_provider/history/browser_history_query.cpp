#include "browser_provider/history/browser_history_query.hpp"

#include <cmath>

#include "browser_provider/history/history_date_text.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonObject;

std::unexpected<BrowserProgramFailure> itemInvalid(std::string evidence) {
  return std::unexpected(BrowserProgramFailure::zurireviResponseInvalid("history.search", std::move(evidence)));
}

// A JSON integer of either sign or a number, as a double.
std::optional<double> numericValue(const Json& value) {
  if (const auto* integer = value.ifInteger()) return static_cast<double>(*integer);
  if (const auto* unsignedInteger = value.ifUnsignedInteger()) return static_cast<double>(*unsignedInteger);
  if (const auto* number = value.ifNumber()) return *number;
  return std::nullopt;
}

}  // namespace

std::expected<std::vector<std::string>, BrowserProgramFailure> decodeHistoryQueries(const Json* queries) {
  if (queries == nullptr) return std::vector<std::string>{std::string()};
  const auto* array = queries->ifArray();
  if (array == nullptr || array->empty() || array->size() > kHistoryQueryMaximumCount) {
    return std::unexpected(
        BrowserProgramFailure::workerProtocolViolation("browser.history queries must be a non-empty bounded array"));
  }
  std::vector<std::string> texts;
  texts.reserve(array->size());
  for (const Json& query : *array) {
    const auto* text = query.ifString();
    if (text == nullptr) {
      return std::unexpected(
          BrowserProgramFailure::workerProtocolViolation("browser.history queries must contain only strings"));
    }
    texts.push_back(*text);
  }
  return texts;
}

std::expected<std::optional<double>, BrowserProgramFailure> decodeHistoryDate(const Json* value, std::string_view key) {
  if (value == nullptr) return std::nullopt;
  const auto* text = value->ifString();
  const auto milliseconds = text != nullptr ? parseHistoryDateText(*text) : std::nullopt;
  if (!milliseconds) {
    return std::unexpected(BrowserProgramFailure::workerProtocolViolation("browser.history " + std::string(key) +
                                                                          " must be an ISO 8601 date"));
  }
  return milliseconds;
}

std::expected<std::optional<NormalizedBrowserHistoryItem>, BrowserProgramFailure> normalizeHistoryItem(
    const Json& element) {
  const auto* object = element.ifObject();
  if (object == nullptr) return itemInvalid("history-item-not-object");
  const std::string* url = findString(*object, "url");
  const Json* lastVisit = findMember(*object, "lastVisitTime");
  const auto time = lastVisit != nullptr ? numericValue(*lastVisit) : std::nullopt;
  // A time no date text can show is no more a visit time than an infinite one.
  if (url == nullptr || !time || !std::isfinite(*time) || *time < static_cast<double>(kHistoryEarliestMilliseconds) ||
      *time >= static_cast<double>(kHistoryLatestMilliseconds + 1)) {
    return std::nullopt;
  }
  if (url->size() > kHistoryURLMaximumBytes) return itemInvalid("history-url-oversized");
  JsonObject value{{"url", *url}, {"dateVisited", formatHistoryDateText(static_cast<std::int64_t>(std::floor(*time)))}};
  if (const Json* title = findMember(*object, "title"); title != nullptr && !title->isNull()) {
    const auto* text = title->ifString();
    if (text == nullptr || text->size() > kHistoryTitleMaximumBytes)
      return itemInvalid("history-title-invalid-or-oversized");
    value.emplace("title", *text);
  }
  return NormalizedBrowserHistoryItem{*url, *time, std::move(value)};
}

}  // namespace browser_provider
