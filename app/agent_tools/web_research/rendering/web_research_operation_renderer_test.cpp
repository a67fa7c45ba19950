#include "app/agent_tools/web_research/rendering/web_research_operation_renderer.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "app/agent_tools/web_research/pdf/testing/pdf_fixtures.hpp"
#include "app/agent_tools/web_research/rendering/testing/web_research_test_world.hpp"
#include "app/agent_tools/web_research/rendering/web_research_document_text.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"

namespace wayfern {
namespace {

using Kind = WebResearchRunRequest::Kind;
using ContentItem = WebResearchContentItem;
using stand_ins::WebDocumentsStandIn;

const WebResearchEvidenceStore::Scope kRenderingScope{"6F9619FF-8B86-D011-B42D-00C04FC964FF", "thr_1"};
// A 1 x 1 PNG.
constexpr std::string_view kOnePixelPNG =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC";

WebResearchOperationOutcome failedWith(std::string text) { return WebResearchOperationOutcome::failure(std::move(text)); }

class WebResearchOperationRendererTest : public ::testing::Test {
 protected:
  WebResearchOperationRendererTest() {
    world_.web.serve("/three.txt", stand_ins::documentAnswer("text/plain; charset=utf-8", "one\ntwo\nthree"));
    world_.web.serve("/page.html", stand_ins::documentAnswer(
                                       "text/html; charset=utf-8",
                                       "<html><head><title>Page</title></head><body><p>Intro</p>"
                                       "<p><a href=\"/three.txt\">the list</a></p></body></html>"));
  }

  WebResearchOperationOutcome perform(Kind kind, std::string_view arguments, std::int64_t budget = 4557,
                                      std::optional<WebSearchOutcome> search = std::nullopt) {
    return world_.await(renderer_.performOperation(kind, *foundation::readJson(arguments).value().ifObject(),
                                                   std::move(search), budget, kRenderingScope));
  }

  // The stored document behind an evidence reference of an answer's first text.
  MacOSWebResearchDocumentService::OpenedDocument storedOf(const WebResearchOperationOutcome& outcome) {
    const auto& text = outcome.items.at(0).value();
    const auto start = text.find("[web_") + 1;
    auto opened = world_.await(documents_.openDocument(text.substr(start, text.find(']', start) - start), kRenderingScope));
    EXPECT_TRUE(opened.has_value());
    return std::move(opened.value());
  }

  static std::string url(std::string_view path) { return WebDocumentsStandIn::url("docs.test", path); }
  static std::string openArguments(std::string_view path, std::string extra = "") {
    return R"({"ref_id": ")" + url(path) + "\"" + extra + "}";
  }

  testing::WebResearchTestWorld world_;
  MacOSWebResearchDocumentService documents_{world_.io.get_executor(), world_.readers, world_.loaderOptions()};
  WebResearchOperationRenderer renderer_{documents_, world_.readers, [] { return testing::kResearchNow; }};
};

TEST_F(WebResearchOperationRendererTest, TimeIsToldInTheOffsetAndInUTC) {
  const std::vector<std::pair<std::string, WebResearchOperationOutcome>> cases = {
      {"+02:00", WebResearchOperationOutcome::answered(
                     {ContentItem::text("2025-03-01 14:00:00 UTC+02:00; observed at 2025-03-01 12:00:00 UTC")}, true)},
      {"-14:00", WebResearchOperationOutcome::answered(
                     {ContentItem::text("2025-02-28 22:00:00 UTC-14:00; observed at 2025-03-01 12:00:00 UTC")}, true)},
      {"+14:30", failedWith("invalidUTCOffset")},
      {"+3:00", failedWith("invalidUTCOffset")},
  };
  for (const auto& [offset, outcome] : cases) {
    EXPECT_EQ(perform(Kind::time, R"({"utc_offset": ")" + offset + "\"}"), outcome) << offset;
  }
}

TEST_F(WebResearchOperationRendererTest, AnOperationThatThrowsFailsWithTheGeneralCode) {
  WebResearchOperationRenderer renderer{documents_, world_.readers, []() -> std::chrono::system_clock::time_point {
                                          throw std::runtime_error("no wall clock");
                                        }};
  EXPECT_EQ(world_.await(renderer.performOperation(Kind::time, *foundation::readJson(R"({"utc_offset": "+00:00"})").value().ifObject(),
                                                   std::nullopt, 4557, kRenderingScope)),
            failedWith("webResearchExecutionFailed"));
}

TEST_F(WebResearchOperationRendererTest, OpenReadsFromTheLineAskedForWithinTheBudget) {
  const auto whole = perform(Kind::open, openArguments("/three.txt"));
  const auto stored = storedOf(whole);
  const auto header = documentHeader(stored.reference, stored.document);
  EXPECT_EQ(whole, WebResearchOperationOutcome::answered(
                       {ContentItem::text(header + "L0: one\nL1: two\nL2: three\nTotal lines: 3. Next line: end.\n")}, true));
  // A stored document opens again by its reference without a fetch, from its line, within the budget.
  const auto requests = world_.web.requests().size();
  EXPECT_EQ(perform(Kind::open, R"({"ref_id": ")" + stored.reference + R"(", "lineno": 1})", 3),
            WebResearchOperationOutcome::answered({ContentItem::text(header + "L1: two\nTotal lines: 3. Next line: 2.\n")}, true));
  EXPECT_EQ(world_.web.requests().size(), requests) << "a stored document was fetched again";

  const std::vector<std::pair<std::string, std::string>> failures = {
      {openArguments("/three.txt", R"(, "lineno": -1)"), "invalidReadRange"},
      {R"({"ref_id": ")" + stored.reference + R"(", "lineno": 3})", "invalidReadRange"},
      {R"({"ref_id": "web_00000000-0000-4000-8000-000000000000"})", "referenceUnavailable"},
      {openArguments("/missing.txt"),
       "httpStatus(404): document request was rejected; no page content was read. Choose another source or browser "
       "reading explicitly if needed."},
  };
  for (const auto& [arguments, text] : failures) EXPECT_EQ(perform(Kind::open, arguments), failedWith(text)) << arguments;
}

TEST_F(WebResearchOperationRendererTest, AnImageOpensWithItsPreview) {
  world_.web.serve("/dot.png", stand_ins::documentAnswer("image/png", *foundation::base64Decode(kOnePixelPNG)));
  const auto outcome = perform(Kind::open, openArguments("/dot.png"));
  ASSERT_TRUE(outcome.success) << outcome.items.at(0).value();
  ASSERT_EQ(outcome.items.size(), 2u);
  EXPECT_EQ(outcome.items[0].kind(), ContentItem::Case::text);
  EXPECT_EQ(outcome.items[1].kind(), ContentItem::Case::image);
  const std::string prefix = "data:image/jpeg;base64,";
  ASSERT_TRUE(outcome.items[1].value().starts_with(prefix));
  EXPECT_TRUE(foundation::base64Decode(outcome.items[1].value().substr(prefix.size()))->starts_with("\xFF\xD8\xFF"));
  EXPECT_EQ(perform(Kind::open, openArguments("/page.html")).items.size(), 1u) << "a page has no preview";
}

TEST_F(WebResearchOperationRendererTest, ClickOpensALinkOfAStoredDocumentAsANewDocument) {
  const auto page = storedOf(perform(Kind::open, openArguments("/page.html")));
  const auto& links = page.document.fields().links;
  ASSERT_FALSE(links.empty()) << "the page's link was not read";
  const auto clicked = perform(Kind::click, R"({"ref_id": ")" + page.reference + R"(", "id": )" + std::to_string(links[0].id) + "}");
  const auto target = storedOf(clicked);
  EXPECT_NE(target.reference, page.reference);
  EXPECT_EQ(target.document.fields().finalURL, url("/three.txt"));
  EXPECT_EQ(clicked.items.at(0).value(),
            documentHeader(target.reference, target.document) + "L0: one\nL1: two\nL2: three\nTotal lines: 3. Next line: end.\n");

  const auto requests = world_.web.requests().size();
  for (const auto& arguments : {R"({"ref_id": "web_source_00000000-0000-4000-8000-000000000000", "id": 0})",
                                R"({"ref_id": "http://docs.test/page.html", "id": 0})"}) {
    EXPECT_EQ(perform(Kind::click, arguments), failedWith("linkUnavailable")) << arguments;
  }
  EXPECT_EQ(perform(Kind::click, R"({"ref_id": ")" + page.reference + R"(", "id": 999})"), failedWith("linkUnavailable"));
  EXPECT_EQ(world_.web.requests().size(), requests) << "a refused click fetched something";
}

TEST_F(WebResearchOperationRendererTest, FindSearchesAStoredDocument) {
  const auto opened = storedOf(perform(Kind::open, openArguments("/three.txt")));
  const auto found = perform(Kind::find, R"({"ref_id": ")" + opened.reference + R"(", "pattern": "two"})", 1000);
  const MacOSWebResearchDocumentService::Finding finding{opened.reference, opened.document,
                                                         opened.document.matches("two", 30).value()};
  EXPECT_EQ(found, WebResearchOperationOutcome::answered({ContentItem::text(renderFinding(finding, 1000))}, true));
  EXPECT_TRUE(found.items[0].value().find("Matching line locations: 1\n") != std::string::npos);
  for (const auto& pattern : {std::string(), std::string(2049, 'p')}) {
    EXPECT_EQ(perform(Kind::find, R"({"ref_id": ")" + opened.reference + R"(", "pattern": ")" + pattern + "\"}"),
              failedWith("invalidPattern"));
  }
}

TEST_F(WebResearchOperationRendererTest, AScreenshotIsAPageOfAPDF) {
  testing::WrittenPDF file;
  file.pageCount = 2;
  file.pageText = "A page of text";
  world_.web.serve("/paper.pdf", stand_ins::documentAnswer("application/pdf", testing::writtenPDF(file)));
  const auto shot = perform(Kind::screenshot, openArguments("/paper.pdf", R"(, "pageno": 0)"));
  ASSERT_TRUE(shot.success) << shot.items.at(0).value();
  ASSERT_EQ(shot.items.size(), 2u);
  const auto& text = shot.items[0].value();
  const auto reference = text.substr(1, text.find(']') - 1);
  const auto stored = world_.await(documents_.openDocument(reference, kRenderingScope)).value();
  EXPECT_EQ(text, "[" + reference + "] PDF page 0 (zero-based)\nSource: " + url("/paper.pdf") +
                      "\nSHA-256: " + stored.document.fields().contentSHA256);
  const std::string prefix = "data:image/png;base64,";
  ASSERT_TRUE(shot.items[1].value().starts_with(prefix));
  EXPECT_TRUE(foundation::base64Decode(shot.items[1].value().substr(prefix.size()))->starts_with("\x89PNG\r\n\x1A\n"));

  EXPECT_EQ(perform(Kind::screenshot, R"({"ref_id": ")" + reference + R"(", "pageno": 2})"), failedWith("invalidPage"));
  EXPECT_EQ(perform(Kind::screenshot, openArguments("/paper.pdf", R"(, "pageno": -1)")), failedWith("invalidPage"));
  EXPECT_EQ(perform(Kind::screenshot, openArguments("/page.html", R"(, "pageno": 0)")), failedWith("invalidPDF"));
}

TEST_F(WebResearchOperationRendererTest, TheSearchFamilyHandsOverItsSearch) {
  EXPECT_EQ(perform(Kind::search, R"({"q": " "})"), WebResearchOperationOutcome::answered({}, true)) << "no search, no text";
  const auto failed = perform(Kind::weather, R"({"location": "Paris"})", 4557, WebSearchFailure::transport(-1001));
  ASSERT_EQ(failed.items.size(), 1u);
  EXPECT_FALSE(failed.success);
  EXPECT_EQ(foundation::readJson(failed.items[0].value()).value(),
            foundation::readJson(R"({"error": "transportFailure", "transportCode": -1001})").value());
}

}  // namespace
}  // namespace wayfern
