#include <boost/url/parse.hpp>
#include <fmt/format.h>

#include <charconv>

#include "app/agent_tools/web_research/request/web_research_run_request.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

using ParseFailure = WebResearchRunRequest::ParseFailure;

constexpr std::array<std::string_view, 4> kNonBlankMembers = {"ref_id", "pattern", "location", "ticker"};
constexpr std::array<std::string_view, 3> kDateMembers = {"start", "date_from", "date_to"};
constexpr std::string_view kDomainForbiddenCharacters = "/:@ ?#";

ParseFailure invalidMember(std::string message) { return WebResearchRunRequest::Failure{std::move(message)}; }

const std::string* stringMember(const foundation::JsonObject& arguments, std::string_view name) {
  const auto member = arguments.find(name);
  return member == arguments.end() ? nullptr : member->second.ifString();
}

const std::int64_t* integerMember(const foundation::JsonObject& arguments, std::string_view name) {
  const auto member = arguments.find(name);
  return member == arguments.end() ? nullptr : member->second.ifInteger();
}

bool isDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

int numberOf(std::string_view digits) {
  int number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return number;
}

// "yyyy-MM-dd" read strictly as a Gregorian date (years of the common era), accepted only when writing
// the date back gives the same text: "2025-2-03" and "2025-02-30" are not dates.
bool isCalendarDate(std::string_view text) {
  const auto firstHyphen = text.find('-');
  if (firstHyphen == std::string_view::npos || text.size() != firstHyphen + 6 || text[firstHyphen + 3] != '-') {
    return false;
  }
  const auto yearText = text.substr(0, firstHyphen);
  const auto monthText = text.substr(firstHyphen + 1, 2);
  const auto dayText = text.substr(firstHyphen + 4, 2);
  if (yearText.size() > 5 || !isDigits(yearText) || !isDigits(monthText) || !isDigits(dayText)) return false;
  const int year = numberOf(yearText);
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(numberOf(monthText)),
                                         std::chrono::day(numberOf(dayText))};
  if (year < 1 || !date.ok()) return false;
  return fmt::format("{:04}-{:02}-{:02}", year, numberOf(monthText), numberOf(dayText)) == text;
}

bool isSearchDomain(std::string_view domain) {
  if (domain.empty() || domain.find_first_of(kDomainForbiddenCharacters) != std::string_view::npos) return false;
  const std::string url = "https://" + std::string(domain);
  const auto parsed = boost::urls::parse_uri(url);
  return parsed && !parsed->encoded_host().empty();
}

bool hasIntegerOutside(const foundation::JsonObject& arguments, std::string_view name, std::int64_t lowest,
                       std::int64_t highest) {
  const auto* value = integerMember(arguments, name);
  return value && (*value < lowest || *value > highest);
}

}  // namespace

std::optional<ParseFailure> WebResearchRunRequest::validateOperationArguments(
    Kind kind, const foundation::JsonObject& arguments, std::chrono::system_clock::time_point now) {
  for (const auto name : kNonBlankMembers) {
    if (const auto* text = stringMember(arguments, name); text && foundation::text::isBlank(*text)) {
      return invalidMember(std::string(webResearchKindRawValue(kind)) + "." + std::string(name));
    }
  }
  for (const auto name : kDateMembers) {
    if (const auto* text = stringMember(arguments, name); text && !isCalendarDate(*text)) {
      return invalidMember(std::string(name));
    }
  }
  if (hasIntegerOutside(arguments, "duration", 1, 366)) return invalidMember("duration");
  if (hasIntegerOutside(arguments, "num_games", 1, 100)) return invalidMember("num_games");
  const auto* dateFrom = stringMember(arguments, "date_from");
  const auto* dateTo = stringMember(arguments, "date_to");
  if (dateFrom && dateTo && *dateTo < *dateFrom) return invalidMember("date_to precedes date_from");
  if (const auto* offset = stringMember(arguments, "utc_offset")) {
    if (auto timestamp = WebResearchClock::timestampText(*offset, now); !timestamp) return timestamp.error();
  }
  if (const auto domains = arguments.find("domains"); domains != arguments.end() && domains->second.ifArray()) {
    for (const auto& domain : *domains->second.ifArray()) {
      if (const auto* text = domain.ifString(); text && !isSearchDomain(*text)) return invalidMember("domains");
    }
  }
  return std::nullopt;
}

}  // namespace wayfern
