#include "app/agent_tools/web_research/executor/web_search_query_compiler.hpp"

#include <fmt/format.h>

#include <iterator>

#include "app/agent_tools/web_research/rendering/web_research_search_evidence.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

using Kind = WebResearchRunRequest::Kind;

constexpr std::int64_t kDefaultForecastDays = 7;
constexpr std::chrono::seconds kQueryDay{86'400};

std::string queryText(const foundation::JsonObject& arguments, std::string_view name) {
  const auto* value = findString(arguments, name);
  return value ? *value : std::string();
}

const std::int64_t* queryInteger(const foundation::JsonObject& arguments, std::string_view name) {
  const auto* member = findMember(arguments, name);
  return member ? member->ifInteger() : nullptr;
}

std::optional<std::string> baseQuery(Kind kind, const foundation::JsonObject& arguments) {
  switch (kind) {
    case Kind::search:
    case Kind::images: {
      auto query = queryText(arguments, "q");
      if (foundation::text::isBlank(query)) return std::nullopt;
      if (kind == Kind::images) query += " images original source";
      return query;
    }
    case Kind::finance: {
      auto query = fmt::format("{} {} price quote currency timestamp", queryText(arguments, "ticker"), queryText(arguments, "type"));
      if (const auto market = queryText(arguments, "market"); !market.empty()) query += " market " + market;
      return query;
    }
    case Kind::weather: {
      const auto* start = findString(arguments, "start");
      const auto* duration = queryInteger(arguments, "duration");
      return fmt::format("{} weather forecast {} next {} days", queryText(arguments, "location"), start ? *start : "today",
                         duration ? *duration : kDefaultForecastDays);
    }
    case Kind::sports: {
      auto query = fmt::format("{} {}", queryText(arguments, "league"), queryText(arguments, "fn"));
      for (const std::string_view name : {"team", "opponent", "date_from", "date_to", "locale"}) {
        if (const auto* value = findString(arguments, name)) fmt::format_to(std::back_inserter(query), " {}: {}", name, *value);
      }
      if (!findString(arguments, "date_from")) query += " current season";
      if (const auto* games = queryInteger(arguments, "num_games")) fmt::format_to(std::back_inserter(query), " {} games", *games);
      return query;
    }
    case Kind::open:
    case Kind::click:
    case Kind::find:
    case Kind::screenshot:
    case Kind::time:
      break;
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::optional<std::string>, WebResearchRunRequest::Failure> compileSearchQuery(
    Kind kind, const foundation::JsonObject& arguments, std::chrono::system_clock::time_point now) {
  auto query = baseQuery(kind, arguments);
  if (!query) return std::nullopt;
  if (const auto domains = requestedDomains(arguments); domains && !domains->empty()) {
    *query += " (";
    for (std::size_t index = 0; index < domains->size(); ++index) {
      *query += (index > 0 ? " OR site:" : "site:") + (*domains)[index];
    }
    *query += ")";
  }
  if (const auto* days = queryInteger(arguments, "recency")) {
    const std::chrono::year_month_day since(std::chrono::floor<std::chrono::days>(now - *days * kQueryDay));
    fmt::format_to(std::back_inserter(*query), " after:{:04}-{:02}-{:02}", static_cast<int>(since.year()),
                   static_cast<unsigned>(since.month()), static_cast<unsigned>(since.day()));
  }
  if (foundation::text::graphemeCount(*query) > kMaximumCompiledQueryCharacters) {
    return std::unexpected(WebResearchRunRequest::Failure{"compiled query exceeds search service limit"});
  }
  return query;
}

}  // namespace wayfern
