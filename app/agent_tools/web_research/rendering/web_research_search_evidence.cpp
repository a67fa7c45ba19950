#include "app/agent_tools/web_research/rendering/web_research_search_evidence.hpp"

#include <boost/url/parse.hpp>

#include "app/agent_tools/web_research/rendering/declared_date_parser.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using Kind = WebResearchRunRequest::Kind;

// The window reaches a little past now: a source's clock may run ahead of ours.
constexpr std::chrono::seconds kFutureTolerance{300};
constexpr std::chrono::seconds kRecencyDay{86'400};

std::string focusArgument(const foundation::JsonObject& arguments, std::string_view name) {
  const auto* text = findString(arguments, name);
  return text ? *text : std::string();
}

}  // namespace

std::optional<std::string> webResearchURLHost(std::string_view url) {
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed || !parsed->has_authority()) return std::nullopt;
  auto host = parsed->host_address();
  if (host.empty()) return std::nullopt;
  return host;
}

std::optional<std::vector<std::string>> requestedDomains(const foundation::JsonObject& arguments) {
  const auto* member = findMember(arguments, "domains");
  const auto* elements = member ? member->ifArray() : nullptr;
  if (!elements) return std::nullopt;
  std::vector<std::string> domains;
  for (const auto& element : *elements) {
    if (const auto* text = element.ifString()) domains.push_back(*text);
  }
  return domains;
}

bool isWithinRequestedDomains(std::string_view url, const std::optional<std::vector<std::string>>& domains) {
  if (!domains || domains->empty()) return true;
  const auto host = webResearchURLHost(url);
  if (!host) return false;
  const auto lowerHost = foundation::text::lowercased(*host);
  for (const auto& domain : *domains) {
    const auto domainHost = webResearchURLHost("https://" + domain);
    if (!domainHost) continue;
    const auto lowerDomain = foundation::text::lowercased(*domainHost);
    if (lowerHost == lowerDomain || lowerHost.ends_with("." + lowerDomain)) return true;
  }
  return false;
}

std::optional<std::string> recencyBasis(const WebResearchDocument& document, std::int64_t days,
                                        std::chrono::system_clock::time_point now) {
  const auto earliest = now - days * kRecencyDay;
  const auto latest = now + kFutureTolerance;
  const auto satisfies = [&](const std::string& value) {
    const auto instant = DeclaredDateParser::parse(value);
    return instant && *instant >= earliest && *instant <= latest;
  };
  for (const auto& date : document.fields().sourceDates) {
    if (satisfies(date.value)) return date.field + ": " + date.value;
  }
  if (const auto& lastModified = document.fields().httpMetadata.lastModified; lastModified && satisfies(*lastModified)) {
    return "HTTP Last-Modified: " + *lastModified;
  }
  return std::nullopt;
}

std::vector<std::string> lookupFocusTerms(Kind kind, const foundation::JsonObject& arguments) {
  switch (kind) {
    case Kind::finance:
      return {focusArgument(arguments, "ticker"), "price", "currency", "timestamp"};
    case Kind::weather:
      return {focusArgument(arguments, "location"), "Forecast Valid", "Last Update", "forecast"};
    case Kind::sports: {
      const auto* team = findString(arguments, "team");
      return {team ? *team : std::string("standingsRowsData"), "WINS", "LOSSES", "schedule"};
    }
    default:
      return {};
  }
}

}  // namespace wayfern
