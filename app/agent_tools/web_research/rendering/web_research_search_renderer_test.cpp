#include "app/agent_tools/web_research/rendering/web_research_search_renderer.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "app/agent_tools/web_research/rendering/testing/web_research_test_world.hpp"
#include "app/agent_tools/web_research/rendering/web_research_document_text.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Kind = WebResearchRunRequest::Kind;
using stand_ins::WebDocumentsStandIn;

const WebResearchEvidenceStore::Scope kSearchScope{"6F9619FF-8B86-D011-B42D-00C04FC964FF", "thr_1"};
constexpr std::string_view kNoCandidatesNote =
    "No matching source candidates returned. This is not evidence that the requested fact does not exist.\n";

std::string docsURL(std::string_view path) { return WebDocumentsStandIn::url("docs.test", path); }

// The "web_source_" references of a text, in order.
std::vector<std::string> sourceReferencesOf(const std::string& text) {
  static const std::regex reference("\\[(web_source_[0-9a-f-]{36})\\]");
  std::vector<std::string> references;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), reference); match != std::sregex_iterator(); ++match) {
    references.push_back((*match)[1]);
  }
  return references;
}

std::size_t occurrences(const std::string& text, std::string_view piece) {
  std::size_t count = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

class WebResearchSearchRendererTest : public ::testing::Test {
 protected:
  WebResearchOperationOutcome render(Kind kind, std::string_view arguments, WebSearchResponse response,
                                     std::int64_t budget = 4557) {
    return world_.await(renderer_.renderSearchResults(kind, *foundation::readJson(arguments).value().ifObject(),
                                                      std::move(response), budget, kSearchScope));
  }

  static WebSearchResponse responseOf(std::string query, std::vector<WebSearchResult> results) {
    WebSearchResponse response;
    response.query = std::move(query);
    response.results = std::move(results);
    return response;
  }

  // `count` results linking to fixture texts /s0.txt, /s1.txt, ... that say `text`.
  std::vector<WebSearchResult> servedResults(int count, const std::string& text = "Forecast for today\nforecast rain",
                                             stand_ins::HeaderFields headers = {}) {
    std::vector<WebSearchResult> results;
    for (int index = 0; index < count; ++index) {
      const auto path = "/s" + std::to_string(index) + ".txt";
      world_.web.serve(path, stand_ins::documentAnswer("text/plain; charset=utf-8", text, headers));
      results.push_back(testing::searchResult("Source " + std::to_string(index), docsURL(path)));
    }
    return results;
  }

  static std::string text(const WebResearchOperationOutcome& outcome) { return outcome.items.at(0).value(); }

  testing::WebResearchTestWorld world_;
  MacOSWebResearchDocumentService documents_{world_.io.get_executor(), world_.readers, world_.loaderOptions()};
  WebResearchSearchRenderer renderer_{documents_, [] { return testing::kResearchNow; }};
};

TEST_F(WebResearchSearchRendererTest, NoCandidatesIsNotEvidenceOfAbsence) {
  const auto outcome = render(Kind::search, R"({"q": "x", "domains": ["docs.test"]})",
                              responseOf("x", {testing::searchResult("Elsewhere", "https://other.test/a")}));
  EXPECT_EQ(outcome, WebResearchOperationOutcome::answered(
                         {WebResearchContentItem::text("Search query: x\n" + std::string(kNoCandidatesNote))},
                         true));
}

TEST_F(WebResearchSearchRendererTest, APlainSearchListsTheCandidatesTheBudgetAllowsAndReadsNone) {
  auto results = servedResults(7);
  results[0].snippet = std::string(450, 's');
  auto response = responseOf("capital", std::move(results));
  response.omittedResultCount = 3;
  const auto outcome = render(Kind::search, R"({"q": "capital"})", response);
  const auto body = text(outcome);
  const auto references = sourceReferencesOf(body);
  ASSERT_EQ(references.size(), 5u) << body;
  std::string expected =
      "Search query: capital\n3 additional valid candidates omitted by the requested result limit.\n"
      "Showing 5 of 7 returned candidates for this response length; the output budget is shared across this batch. "
      "Use fewer operations per call to show more candidates.\n";
  for (int index = 0; index < 5; ++index) {
    expected += "\n[" + references[index] + "] Source " + std::to_string(index) + "\n" +
                docsURL("/s" + std::to_string(index) + ".txt") + "\n";
    if (index == 0) expected += "Search snippet excerpt (not verified source text): " + std::string(400, 's') + "\n";
  }
  EXPECT_EQ(body, expected);
  EXPECT_TRUE(outcome.success);
  EXPECT_TRUE(world_.web.requests().empty()) << "a plain search read a source";
  // The references open their candidates.
  const auto opened = world_.await(documents_.openDocument(references[2], kSearchScope));
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->document.fields().finalURL, docsURL("/s2.txt"));
  // A budget below one candidate's still shows one.
  EXPECT_EQ(sourceReferencesOf(text(render(Kind::search, R"({"q": "capital"})", response, 1))).size(), 1u);
}

TEST_F(WebResearchSearchRendererTest, ALookupReadsThreeRankedSourcesAndPointsAtItsFigures) {
  const auto outcome = render(Kind::weather, R"({"location": "Paris"})", responseOf("Paris weather", servedResults(6)), 6000);
  const auto body = text(outcome);
  EXPECT_TRUE(outcome.success);
  EXPECT_TRUE(body.starts_with(
      "Search query: Paris weather\nSource-based weather lookup, not a normalized data feed. Requested parameters: "
      "{\"location\":\"Paris\"}\nRead source evidence below; quoted prices, forecasts and standings require "
      "verification of time, entity and units.\n"))
      << body;
  EXPECT_EQ(world_.web.requests().size(), 3u);
  EXPECT_EQ(occurrences(body, "Total lines: 2; next line: end.\n"), 3u) << body;
  EXPECT_EQ(occurrences(body, "Source locations matching forecast: 0, 1.\n"), 3u) << body;
  EXPECT_EQ(occurrences(body, "Source locations matching Paris"), 0u) << "a term without matches was listed";
  EXPECT_TRUE(body.ends_with("\nRead 3 of 6 ranked sources; open the remaining references explicitly for more evidence.\n"))
      << body;
}

TEST_F(WebResearchSearchRendererTest, ALookupWhoseReadsAllFailHasNoEvidence) {
  std::vector<WebSearchResult> results;
  for (int index = 0; index < 3; ++index) results.push_back(testing::searchResult("Gone", docsURL("/gone" + std::to_string(index))));
  const auto outcome = render(Kind::finance, R"({"ticker": "ACME", "type": "equity"})", responseOf("ACME", results));
  EXPECT_FALSE(outcome.success);
  EXPECT_FALSE(outcome.partial);
  EXPECT_EQ(occurrences(text(outcome),
                        "Source read failed: httpStatus(404). Use another explicit source or browser reading if needed.\n"),
            3u)
      << text(outcome);
}

TEST_F(WebResearchSearchRendererTest, TheRecencyFilterKeepsOnlySourcesWithADateInTheWindow) {
  world_.web.serve("/dated.txt", stand_ins::documentAnswer("text/plain; charset=utf-8", "news",
                                                           {{"Last-Modified", "Fri, 28 Feb 2025 10:00:00 GMT"}}));
  world_.web.serve("/served.txt", stand_ins::documentAnswer("text/plain; charset=utf-8", "old",
                                                            {{"Date", "Sat, 01 Mar 2025 11:59:00 GMT"}}));
  const auto response = responseOf("news", {testing::searchResult("Undated", docsURL("/served.txt")),
                                            testing::searchResult("Dated", docsURL("/dated.txt"))});
  const auto outcome = render(Kind::search, R"({"q": "news", "recency": 7})", response);
  const auto body = text(outcome);
  EXPECT_TRUE(outcome.success);
  const auto references = sourceReferencesOf(body);
  ASSERT_EQ(references.size(), 1u) << body;
  EXPECT_NE(body.find("Verified recency basis: HTTP Last-Modified: Fri, 28 Feb 2025 10:00:00 GMT\n\n[" + references[0] +
                      "] Dated\n"),
            std::string::npos)
      << body;
  EXPECT_TRUE(body.ends_with("\n1 sources satisfy declared date evidence; 1 candidates excluded because their date was "
                             "unavailable, unreadable, or outside range. This does not prove no relevant facts exist.\n"))
      << body;

  const auto none = render(Kind::search, R"({"q": "news", "recency": 1})", response);
  EXPECT_FALSE(none.success);
  EXPECT_TRUE(sourceReferencesOf(text(none)).empty());
  EXPECT_NE(text(none).find("\n0 sources satisfy declared date evidence; 2 candidates excluded"), std::string::npos);
}

TEST_F(WebResearchSearchRendererTest, InvalidCandidatesMakeAPartialAnswer) {
  auto response = responseOf("x", servedResults(1));
  response.invalidResultCount = 2;
  response.resultIssues = {{3, "response.results.[3].link", "invalidData"}};
  const auto outcome = render(Kind::search, R"({"q": "x"})", response);
  EXPECT_TRUE(text(outcome).starts_with("Search query: x\nPartial search response: 2 invalid candidates; valid candidates "
                                        "are retained.\nCandidate 3: response.results.[3].link; invalidData.\n"
                                        "Additional candidate diagnostics omitted.\n"))
      << text(outcome);
  EXPECT_FALSE(outcome.success);
  EXPECT_TRUE(outcome.partial);

  response.results.clear();
  const auto empty = render(Kind::search, R"({"q": "x"})", response);
  EXPECT_FALSE(empty.success);
  EXPECT_FALSE(empty.partial);
  EXPECT_EQ(text(empty).find(kNoCandidatesNote), std::string::npos);
}

TEST_F(WebResearchSearchRendererTest, ASourceThatLeftTheRequestedDomainsIsExcluded) {
  world_.web.serve("/moved", stand_ins::redirectTo(302, WebDocumentsStandIn::url("other.test", "/s0.txt")));
  servedResults(1);
  const auto outcome = render(Kind::finance, R"({"ticker": "ACME", "type": "equity", "domains": ["docs.test"]})",
                              responseOf("ACME", {testing::searchResult("Moved", docsURL("/moved"))}));
  EXPECT_NE(text(outcome).find("A candidate redirected outside requested domains and was excluded.\n"), std::string::npos)
      << text(outcome);
  EXPECT_TRUE(sourceReferencesOf(text(outcome)).empty());
  EXPECT_FALSE(outcome.success);
}

TEST_F(WebResearchSearchRendererTest, AnImageSearchListsThePageImagesUnderReferencesOfTheirOwn) {
  std::string page = "<html><head><title>Gallery</title></head><body>";
  for (int index = 0; index < 20; ++index) {
    page += "<img src=\"/img" + std::to_string(index) + ".png\" alt=\"picture " + std::to_string(index) + "\">";
  }
  world_.web.serve("/gallery.html", stand_ins::documentAnswer("text/html; charset=utf-8", page + "</body></html>"));
  const auto outcome = render(Kind::images, R"({"q": "pictures"})",
                              responseOf("pictures images original source", {testing::searchResult("Gallery", docsURL("/gallery.html"))}));
  const auto body = text(outcome);
  EXPECT_TRUE(outcome.success);
  EXPECT_EQ(occurrences(body, "\nSource label (not a visual verification): picture "), 8u) << body;
  EXPECT_EQ(sourceReferencesOf(body).size(), 9u) << "one candidate and eight images";
  EXPECT_NE(body.find("Image [" + sourceReferencesOf(body)[1] + "]: " + docsURL("/img0.png") + "\n"), std::string::npos)
      << body;
  EXPECT_TRUE(body.ends_with("\n8 image candidates discovered from source pages. Open an image reference to inspect its "
                             "pixels; page labels and images may include unrelated assets.\n"))
      << body;
}

TEST_F(WebResearchSearchRendererTest, ACandidateThatCannotBeReferencedFailsTheWholeOperation) {
  EXPECT_EQ(render(Kind::search, R"({"q": "x"})", responseOf("x", {testing::searchResult("File", "ftp://docs.test/a")})),
            WebResearchOperationOutcome::failure("invalidURL"));
}

}  // namespace
}  // namespace wayfern
