// The loader against the web-documents stand-in over real HTTP: the request it sends, the redirect
// rule, every limit, the reading of each kind and each failure.
#include "app/agent_tools/web_research/loader/macos_web_research_document_loader.hpp"

#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>

#include "app/agent_tools/web_research/pdf/testing/pdf_fixtures.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/image_codec/image_file_encoding.hpp"
#include "platform/image_codec/testing/decoded_image.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/text/utf8.hpp"
#include "stand_ins/web_documents/web_documents_stand_in.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using LoaderCase = WebResearchFailure::Case;
using stand_ins::WebDocumentsStandIn;

const auto kLoaderReadAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));

class DocumentLoaderTest : public ::testing::Test {
 protected:
  WebResearchLoaderOptions options() const {
    WebResearchLoaderOptions chosen;
    chosen.connectTo = web.connectTo();
    chosen.allowNonPublicAddresses = true;
    chosen.wallClock = [] { return kLoaderReadAt; };
    return chosen;
  }

  std::expected<WebResearchDocument, WebResearchFailure> load(const std::string& url,
                                                              std::optional<WebResearchLoaderOptions> chosen = {}) {
    MacOSWebResearchDocumentLoader loader(io.get_executor(), readers, chosen ? *chosen : options());
    return foundation::testing::runToEnd(io, loader.load(url));
  }

  std::expected<WebResearchDocument, WebResearchFailure> loadServed(stand_ins::StandInResponse answer) {
    web.serve("/served", std::move(answer));
    return load(WebDocumentsStandIn::url("docs.test", "/served"));
  }

  static std::vector<std::string> texts(const WebResearchDocument& document) {
    std::vector<std::string> lines;
    for (const auto& line : document.fields().lines) lines.push_back(line.text);
    return lines;
  }

  WebDocumentsStandIn web;
  foundation::BlockingExecutor readers{2};
  boost::asio::io_context io;
};

TEST_F(DocumentLoaderTest, ReadsPlainTextWithItsMetadataHashAndTheFixedRequest) {
  const std::string lastModified(2000, 'm');
  const auto loaded = loadServed(stand_ins::documentAnswer(
      "text/plain; charset=latin1", "a\r\nb", {{"Date", "Sun, 20 Dec 2026 00:00:00 GMT"}, {"Last-Modified", lastModified},
                                              {"Age", "12"}, {"Cache-Control", "max-age=60"}}));
  ASSERT_TRUE(loaded) << loaded.error().caseName();
  const auto& fields = loaded->fields();
  EXPECT_EQ(fields.kind, WebResearchDocument::Kind::plainText);
  EXPECT_EQ(texts(*loaded), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(fields.requestedURL, "http://docs.test/served");
  EXPECT_EQ(fields.finalURL, "http://docs.test/served");
  EXPECT_EQ(fields.title, "");
  EXPECT_EQ(fields.fetchedAt, kLoaderReadAt);
  EXPECT_EQ(fields.contentSHA256, foundation::sha256Hex(std::string_view("a\r\nb")));
  EXPECT_EQ(fields.originalData, "a\r\nb");
  EXPECT_EQ(fields.notices, (std::vector<std::string>{"Source text; read time is not publication time."}));
  EXPECT_EQ(fields.httpMetadata.responseDate, "Sun, 20 Dec 2026 00:00:00 GMT");
  EXPECT_EQ(fields.httpMetadata.lastModified, std::string(1024, 'm'));
  EXPECT_EQ(fields.httpMetadata.cacheAge, "12");
  EXPECT_EQ(fields.httpMetadata.cacheControl, "max-age=60");
  EXPECT_FALSE(fields.httpMetadata.etag);
  EXPECT_TRUE(fields.links.empty());
  EXPECT_TRUE(fields.images.empty());
  EXPECT_FALSE(fields.pageCount);

  const auto requests = web.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].header("Accept"), "text/html,application/xhtml+xml,application/pdf,text/plain,image/*");
  EXPECT_EQ(requests[0].header("User-Agent"), "CorvaneTalvo/1.0 (public document reader)");
  EXPECT_FALSE(requests[0].header("Cookie"));
  EXPECT_FALSE(requests[0].header("Authorization"));
}

TEST_F(DocumentLoaderTest, ReadsHTMLPDFAndImageDocuments) {
  web.serve("/page.html", stand_ins::documentAnswer(
                              "text/html; charset=\"utf-8\"",
                              "<html><head><title>Fixture page</title></head><body><p>Hello " + std::string(600, 'h') +
                                  "</p><a href=\"/next\">next</a><img src=\"pic.png\" alt=\"a picture\"></body></html>"));
  const auto html = load(WebDocumentsStandIn::url("docs.test", "/page.html"));
  ASSERT_TRUE(html) << html.error().caseName();
  EXPECT_EQ(html->fields().kind, WebResearchDocument::Kind::html);
  EXPECT_EQ(html->fields().title, "Fixture page");
  ASSERT_FALSE(html->fields().links.empty());
  EXPECT_EQ(html->fields().links[0].url, "http://docs.test/next");
  ASSERT_EQ(html->fields().images.size(), 1u);
  EXPECT_EQ(html->fields().images[0].url, "http://docs.test/pic.png");
  ASSERT_FALSE(html->fields().notices.empty());
  EXPECT_EQ(html->fields().notices[0],
            "Static HTML source; JavaScript and CSS are not evaluated. This is not a rendered-browser snapshot. Read "
            "time is not publication time.");
  // The reader's long line arrives in 512-character pieces.
  bool continued = false;
  for (const auto& line : html->fields().lines) {
    EXPECT_LE(foundation::text::graphemeCount(line.text), 512u);
    continued = continued || line.continuesPrevious;
  }
  EXPECT_TRUE(continued);

  testing::DrawnPDFPage textPage;
  textPage.textLines = {"First page text"};
  textPage.linkURIs = {"https://other.test/x"};
  testing::DrawnPDFPage picturePage;
  picturePage.grayPicture = true;
  const std::string pdf = testing::drawnPDF({textPage, picturePage}, "Fixture PDF");
  web.serve("/paper", stand_ins::documentAnswer("application/pdf", pdf));
  const auto read = load(WebDocumentsStandIn::url("docs.test", "/paper"));
  ASSERT_TRUE(read) << read.error().caseName();
  EXPECT_EQ(read->fields().kind, WebResearchDocument::Kind::pdf);
  EXPECT_EQ(read->fields().title, "Fixture PDF");
  EXPECT_EQ(read->fields().pageCount, 2);
  EXPECT_EQ(read->fields().pagesWithoutText, (std::vector<std::int64_t>{1}));
  ASSERT_EQ(read->fields().links.size(), 1u);
  EXPECT_EQ(read->fields().links[0].url, "https://other.test/x");
  EXPECT_EQ(read->fields().notices,
            (std::vector<std::string>{"PDF text extraction is not a layout or table verification. Inspect page images "
                                      "for charts, tables and scanned pages."}));
  EXPECT_TRUE(read->fields().images.empty());

  const auto png = encodePngFile(testing::patternedImage(1024, 768, CapturedImagePixelLayout::rgba));
  ASSERT_TRUE(png);
  web.serve("/picture", stand_ins::documentAnswer("image/png", std::string(png->begin(), png->end())));
  const auto image = load(WebDocumentsStandIn::url("media.test", "/picture"));
  ASSERT_TRUE(image) << image.error().caseName();
  EXPECT_EQ(image->fields().kind, WebResearchDocument::Kind::image);
  EXPECT_EQ(texts(*image), (std::vector<std::string>{"Image: 1024 \u00D7 768 pixels; 1 frame(s)."}));
  ASSERT_EQ(image->fields().images.size(), 1u);
  EXPECT_EQ(image->fields().images[0].url, "http://media.test/picture");
  EXPECT_EQ(image->fields().images[0].alt, "");
  EXPECT_EQ(image->fields().notices,
            (std::vector<std::string>{"The attached preview is scaled to at most 1600 pixels and shows the first "
                                      "frame. The source URL identifies the original image."}));
  EXPECT_EQ(image->fields().originalData.size(), png->size());
}

TEST_F(DocumentLoaderTest, SplitsPlainTextAtEveryLineBreakAndInto512CharacterPieces) {
  const struct {
    const char* name;
    std::string body;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty body", "", {""}},
      {"trailing newline", "a\n", {"a", ""}},
      {"each break alone", "a\x0B" "b\x0C" "c\r\rd", {"a", "b", "c", "", "d"}},
      {"unicode breaks", "a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d", {"a", "b", "c", "d"}},
      {"long line", std::string(1100, 'x'), {std::string(512, 'x'), std::string(512, 'x'), std::string(76, 'x')}},
  };
  for (const auto& entry : cases) {
    const auto loaded = loadServed(stand_ins::documentAnswer("text/plain", entry.body));
    ASSERT_TRUE(loaded) << entry.name << ": " << loaded.error().caseName();
    EXPECT_EQ(texts(*loaded), entry.lines) << entry.name;
    for (std::size_t index = 0; index < loaded->fields().lines.size(); ++index) {
      const bool continues = entry.lines.size() == 3 && entry.lines[0].size() == 512 && index > 0;
      EXPECT_EQ(loaded->fields().lines[index].continuesPrevious, continues) << entry.name << " line " << index;
    }
  }
}

TEST_F(DocumentLoaderTest, DispatchesOnTheContentTypeAndFailsForOthers) {
  const struct {
    const char* contentType;
    std::string body;
    std::expected<WebResearchDocument::Kind, WebResearchFailure> outcome;
  } cases[] = {
      {"text/csv", "a,b\n1,2", WebResearchDocument::Kind::plainText},
      {"text/markdown", "# Title", WebResearchDocument::Kind::plainText},
      {"TEXT/PLAIN", "upper case", WebResearchDocument::Kind::plainText},
      {"text/plain", "\xFF\xFE", std::unexpected(WebResearchFailure::plain(LoaderCase::invalidEncoding))},
      {"application/json", "{}", std::unexpected(WebResearchFailure::unsupportedContentType("application/json"))},
      {"", "no type", std::unexpected(WebResearchFailure::unsupportedContentType(""))},
      {"image/png", "%PDF-1.4 not an image", std::unexpected(WebResearchFailure::plain(LoaderCase::renderingFailed))},
      {"application/octet-stream", "%PDF-1.4 broken", std::unexpected(WebResearchFailure::plain(LoaderCase::invalidPDF))},
      {"", "%PDF-1.4 broken", std::unexpected(WebResearchFailure::plain(LoaderCase::invalidPDF))},
  };
  for (const auto& entry : cases) {
    const auto loaded = loadServed(stand_ins::documentAnswer(entry.contentType, entry.body));
    if (entry.outcome) {
      ASSERT_TRUE(loaded) << entry.contentType << ": " << loaded.error().caseName();
      EXPECT_EQ(loaded->fields().kind, *entry.outcome) << entry.contentType;
    } else {
      ASSERT_FALSE(loaded) << entry.contentType;
      EXPECT_EQ(loaded.error(), entry.outcome.error()) << entry.contentType << ": " << loaded.error().caseName();
    }
  }
}

TEST_F(DocumentLoaderTest, RefusesUnfetchableURLsWithoutARequest) {
  for (const char* url : {"ftp://docs.test/a", "https:///a", "https://user:secret@docs.test/a", "docs.test/a",
                          "http://user@docs.test/a", "mailto:someone@docs.test"}) {
    const auto loaded = load(url);
    ASSERT_FALSE(loaded) << url;
    EXPECT_EQ(loaded.error(), WebResearchFailure::plain(LoaderCase::invalidURL)) << url;
  }
  EXPECT_TRUE(web.requests().empty());
  EXPECT_TRUE(isFetchableResearchURL("HTTPS://docs.test:8443/a?b#c"));
}

TEST_F(DocumentLoaderTest, FollowsRedirectsOnlyToFetchableURLs) {
  web.serve("/moved", stand_ins::redirectTo(301, "http://other.test/target"));
  web.serve("/target", stand_ins::documentAnswer("text/plain", "arrived"));
  const auto followed = load(WebDocumentsStandIn::url("docs.test", "/moved"));
  ASSERT_TRUE(followed) << followed.error().caseName();
  EXPECT_EQ(followed->fields().requestedURL, "http://docs.test/moved");
  EXPECT_EQ(followed->fields().finalURL, "http://other.test/target");
  auto requests = web.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].header("Host"), "other.test");
  EXPECT_FALSE(requests[1].header("Cookie"));
  EXPECT_FALSE(requests[1].header("Authorization"));
  EXPECT_EQ(requests[1].header("User-Agent"), "CorvaneTalvo/1.0 (public document reader)");

  web.serve("/relative", stand_ins::redirectTo(302, "target?x=1"));
  const auto relative = load(WebDocumentsStandIn::url("docs.test", "/relative"));
  ASSERT_TRUE(relative) << relative.error().caseName();
  EXPECT_EQ(relative->fields().finalURL, "http://docs.test/target?x=1");

  const struct {
    const char* path;
    stand_ins::StandInResponse answer;
    WebResearchFailure failure;
  } refused[] = {
      {"/to-file", stand_ins::redirectTo(302, "file:///etc/passwd"), WebResearchFailure::httpStatus(302)},
      {"/to-private-scheme", stand_ins::redirectTo(307, "corvane-talvo://open"), WebResearchFailure::httpStatus(307)},
      {"/with-credentials", stand_ins::redirectTo(308, "http://user:pw@other.test/target"), WebResearchFailure::httpStatus(308)},
      {"/without-location", stand_ins::StandInResponse{302, {}, {}}, WebResearchFailure::httpStatus(302)},
      {"/loop", stand_ins::redirectTo(302, "/loop"), WebResearchFailure::transport(-1007)},
      {"/missing-fixture", stand_ins::StandInResponse{404, {}, "gone"}, WebResearchFailure::httpStatus(404)},
  };
  for (const auto& entry : refused) {
    web.serve(entry.path, entry.answer);
    const auto loaded = load(WebDocumentsStandIn::url("docs.test", entry.path));
    ASSERT_FALSE(loaded) << entry.path;
    EXPECT_EQ(loaded.error(), entry.failure) << entry.path << ": " << loaded.error().caseName() << " " << loaded.error().code();
  }
  requests = web.requests();
  for (const auto& request : requests) EXPECT_NE(request.target, "/etc/passwd");
}

TEST_F(DocumentLoaderTest, BoundsBodiesAtTheirLimitsAfterDecoding) {
  constexpr std::size_t kBody = MacOSWebResearchDocumentLoader::kMaximumBodyBytes;
  constexpr std::size_t kHTML = MacOSWebResearchDocumentLoader::kMaximumHTMLBytes;
  const auto tooLarge = WebResearchFailure::plain(LoaderCase::responseTooLarge);

  const auto atLimit = loadServed(stand_ins::generatedTextAnswer(kBody));
  ASSERT_TRUE(atLimit) << atLimit.error().caseName();
  EXPECT_EQ(atLimit->fields().originalData.size(), kBody);
  // Declared one byte too long: refused at the head.
  EXPECT_EQ(loadServed(stand_ins::generatedTextAnswer(kBody + 1)).error(), tooLarge);
  // Streamed without a declared length: refused at the byte beyond the limit.
  EXPECT_EQ(loadServed(stand_ins::slowBodyAnswer("text/plain", std::string(kBody + 1, 'a'), 1 << 20, 0ms)).error(),
            tooLarge);
  // A few kilobytes that decode to more than the limit.
  EXPECT_EQ(loadServed(stand_ins::gzipBombAnswer(kBody + 1)).error(), tooLarge);
  const auto decoded = loadServed(stand_ins::gzipBombAnswer(1000));
  ASSERT_TRUE(decoded) << decoded.error().caseName();
  EXPECT_EQ(decoded->fields().originalData, std::string(1000, '\0'));

  EXPECT_EQ(loadServed(stand_ins::generatedTextAnswer(kHTML + 1, "text/html")).error(), tooLarge);
  const auto plainBeyondHTML = loadServed(stand_ins::generatedTextAnswer(kHTML + 1));
  ASSERT_TRUE(plainBeyondHTML) << plainBeyondHTML.error().caseName();
}

TEST_F(DocumentLoaderTest, EndsStalledTransfersAndRefusesNonPublicAddresses) {
  auto quick = options();
  quick.idleTimeout = 1s;
  web.serve("/stalled", stand_ins::stalledBodyAnswer("text/plain", "first"));
  const auto stalled = load(WebDocumentsStandIn::url("docs.test", "/stalled"), quick);
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error(), WebResearchFailure::transport(-1001));

  auto whole = options();
  whole.totalTimeout = 1500ms;
  web.serve("/slow", stand_ins::slowBodyAnswer("text/plain", std::string(40, 'a'), 1, 100ms));
  const auto slow = load(WebDocumentsStandIn::url("docs.test", "/slow"), whole);
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error(), WebResearchFailure::transport(-1001));

  // The fixture names resolve to the loopback interface, which the application never reaches.
  auto guarded = options();
  guarded.allowNonPublicAddresses = false;
  web.serve("/local", stand_ins::documentAnswer("text/plain", "local secret"));
  const auto local = load(WebDocumentsStandIn::url("docs.test", "/local"), guarded);
  ASSERT_FALSE(local);
  EXPECT_EQ(local.error(), WebResearchFailure::transport(-1004));
  const auto literal = load("http://127.0.0.1:" + web.connectTo()[0].substr(web.connectTo()[0].rfind(':') + 1) + "/local",
                            guarded);
  ASSERT_FALSE(literal);
  EXPECT_EQ(literal.error(), WebResearchFailure::transport(-1004));
  for (const auto& request : web.requests()) EXPECT_NE(request.target, "/local");
}

TEST_F(DocumentLoaderTest, AReadingThatOutlastsItsLimitIsTooComplex) {
  // Unclosed nested elements cost the HTML parser quadratic time: unbounded, this one reads for about
  // half a minute.
  std::string nested = "<html><body>";
  for (int depth = 0; depth < 100'000; ++depth) nested += "<div>";
  auto limited = options();
  limited.readingTimeout = 200ms;
  web.serve("/nested.html", stand_ins::documentAnswer("text/html", nested));
  const auto started = std::chrono::steady_clock::now();
  const auto result = load(WebDocumentsStandIn::url("docs.test", "/nested.html"), limited);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), WebResearchFailure::plain(LoaderCase::documentTooComplex));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(DocumentLoaderTest, CancellingTheCallerEndsTheLoadAsCancelled) {
  web.serve("/slow", stand_ins::slowBodyAnswer("text/plain", std::string(100, 'a'), 1, 100ms));
  MacOSWebResearchDocumentLoader loader(io.get_executor(), readers, options());
  boost::asio::cancellation_signal cancel;
  auto loaded = foundation::testing::futureOfAwaitable(io.get_executor(),
                                                       loader.load(WebDocumentsStandIn::url("docs.test", "/slow")),
                                                       cancel.slot());
  ASSERT_TRUE(foundation::testing::runIoContextUntil(io, [this] { return !web.requests().empty(); }, kWaitLimit));
  cancel.emit(boost::asio::cancellation_type::terminal);
  const auto result = foundation::testing::waitOnIoContext(io, std::move(loaded), kWaitLimit, "the cancelled load");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), WebResearchFailure::plain(LoaderCase::cancelled));
}

}  // namespace
}  // namespace wayfern
