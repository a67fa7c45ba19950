#include "app/agent_tools/web_research/rendering/web_research_search_evidence.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Kind = WebResearchRunRequest::Kind;

// 2025-03-01 12:00:00 UTC.
constexpr std::chrono::system_clock::time_point kRecencyNow{std::chrono::sys_days{std::chrono::year(2025) / 3 / 1} + 12h};

foundation::JsonObject evidenceArguments(std::string_view json) { return *foundation::readJson(json).value().ifObject(); }

WebResearchDocument documentDeclaring(std::vector<WebResearchDocument::SourceDate> dates,
                                      WebResearchDocument::HTTPMetadata metadata = {}) {
  WebResearchDocument::Fields fields;
  fields.requestedURL = fields.finalURL = "https://news.test/a";
  fields.sourceDates = std::move(dates);
  fields.httpMetadata = std::move(metadata);
  return WebResearchDocument::make(std::move(fields)).value();
}

TEST(WebResearchSearchEvidence, HostsComeFromAbsoluteURLs) {
  EXPECT_EQ(webResearchURLHost("https://Docs.Test:8443/a?b#c"), "Docs.Test");
  EXPECT_EQ(webResearchURLHost("http://[::1]:80/"), "::1");
  EXPECT_EQ(webResearchURLHost("mailto:someone@docs.test"), std::nullopt);
  EXPECT_EQ(webResearchURLHost("/relative/path"), std::nullopt);
  EXPECT_EQ(webResearchURLHost("not a url"), std::nullopt);
}

TEST(WebResearchSearchEvidence, DomainsAdmitTheirHostsAndHostsBelowThem) {
  const auto domains = requestedDomains(evidenceArguments(R"({"domains": ["Example.org", 7, "docs.test"]})"));
  ASSERT_EQ(domains, (std::vector<std::string>{"Example.org", "docs.test"})) << "only texts are domains";
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://example.org/a", true},       {"https://www.EXAMPLE.org/a", true}, {"http://docs.test:8080/", true},
      {"https://notexample.org/", false},    {"https://example.org.evil.test/", false},
      {"https://other.test/", false},        {"mailto:a@example.org", false},
  };
  for (const auto& [url, within] : cases) EXPECT_EQ(isWithinRequestedDomains(url, domains), within) << url;
  // No restriction: absent, not an array, or no domain at all.
  EXPECT_EQ(requestedDomains(evidenceArguments(R"({})")), std::nullopt);
  EXPECT_EQ(requestedDomains(evidenceArguments(R"({"domains": "example.org"})")), std::nullopt);
  for (const auto& unrestricted : {std::optional<std::vector<std::string>>(), std::optional(std::vector<std::string>())}) {
    EXPECT_TRUE(isWithinRequestedDomains("https://anywhere.test/", unrestricted));
  }
}

TEST(WebResearchSearchEvidence, RecencyRestsOnTheFirstDeclaredDateInsideTheWindow) {
  WebResearchDocument::HTTPMetadata lastModified;
  lastModified.lastModified = "Fri, 28 Feb 2025 10:00:00 GMT";
  WebResearchDocument::HTTPMetadata servedOnly;
  servedOnly.responseDate = "Sat, 01 Mar 2025 11:00:00 GMT";
  servedOnly.cacheAge = "10";
  struct RecencyCase {
    std::string name;
    WebResearchDocument document;
    std::optional<std::string> basis;
  };
  const std::vector<RecencyCase> cases = {
      {"a date in the window", documentDeclaring({{"datePublished", "2025-02-27T09:00:00Z"}}),
       "datePublished: 2025-02-27T09:00:00Z"},
      {"the first one that counts",
       documentDeclaring({{"dateCreated", "2020-01-01"}, {"bad", "soon"}, {"dateModified", "2025-03-01"}}),
       "dateModified: 2025-03-01"},
      {"exactly at the window's start", documentDeclaring({{"published", "2025-02-22T12:00:00Z"}}),
       "published: 2025-02-22T12:00:00Z"},
      {"just before it", documentDeclaring({{"published", "2025-02-22T11:59:59Z"}}), std::nullopt},
      {"four minutes ahead", documentDeclaring({{"published", "2025-03-01T12:04:00Z"}}), "published: 2025-03-01T12:04:00Z"},
      {"six minutes ahead", documentDeclaring({{"published", "2025-03-01T12:06:00Z"}}), std::nullopt},
      {"Last-Modified after the declarations",
       documentDeclaring({{"published", "2019-05-05"}}, lastModified),
       "HTTP Last-Modified: Fri, 28 Feb 2025 10:00:00 GMT"},
      {"the HTTP date and age never count",
       documentDeclaring({}, servedOnly), std::nullopt},
      {"nothing declared", documentDeclaring({}), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(recencyBasis(c.document, 7, kRecencyNow), c.basis) << c.name;
}

TEST(WebResearchSearchEvidence, LookupsLookForTheirEntityAndTheirFigures) {
  const std::vector<std::tuple<Kind, std::string, std::vector<std::string>>> cases = {
      {Kind::finance, R"({"ticker": "ACME", "type": "equity"})", {"ACME", "price", "currency", "timestamp"}},
      {Kind::weather, R"({"location": "France, Paris"})", {"France, Paris", "Forecast Valid", "Last Update", "forecast"}},
      {Kind::sports, R"({"fn": "standings", "league": "nba", "team": "BOS"})", {"BOS", "WINS", "LOSSES", "schedule"}},
      {Kind::sports, R"({"fn": "standings", "league": "nba"})", {"standingsRowsData", "WINS", "LOSSES", "schedule"}},
      {Kind::search, R"({"q": "x"})", {}},
      {Kind::images, R"({"q": "x"})", {}},
  };
  for (const auto& [kind, json, terms] : cases) EXPECT_EQ(lookupFocusTerms(kind, evidenceArguments(json)), terms) << json;
}

}  // namespace
}  // namespace wayfern
