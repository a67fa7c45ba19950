#include "app/agent_tools/web_research/pdf/macos_web_research_pdf_reader.hpp"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <span>
#include <string>
#include <vector>

#include "app/agent_tools/web_research/pdf/pdf_page_lines.hpp"
#include "app/agent_tools/web_research/pdf/testing/pdf_fixtures.hpp"
#include "platform/image_codec/testing/decoded_image.hpp"

namespace wayfern {
namespace {

using Line = WebResearchDocument::Line;
using Link = WebResearchDocument::Link;

std::vector<std::string> textsOf(const std::vector<Line>& lines) {
  std::vector<std::string> texts;
  for (const auto& line : lines) texts.push_back(line.text);
  return texts;
}

MacOSWebResearchPDFReader::Reading readOrFail(const std::string& pdf) {
  auto reading = MacOSWebResearchPDFReader::read(pdf, {});
  EXPECT_TRUE(reading.has_value()) << (reading ? "" : reading.error().caseName());
  return reading.value_or(MacOSWebResearchPDFReader::Reading{});
}

std::span<const std::uint8_t> pngBytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

testing::DrawnPDFPage textPage(std::vector<std::string> lines, std::vector<std::string> links = {}) {
  testing::DrawnPDFPage page;
  page.textLines = std::move(lines);
  page.linkURIs = std::move(links);
  return page;
}

testing::DrawnPDFPage picturePage() {
  testing::DrawnPDFPage page;
  page.grayPicture = true;
  return page;
}

testing::DrawnPDFPage sizedTextPage(double width, double height, std::vector<std::string> lines) {
  auto page = textPage(std::move(lines));
  page.width = width;
  page.height = height;
  return page;
}

std::string writtenPages(std::int64_t count, std::string text = {}) {
  testing::WrittenPDF file;
  file.pageCount = count;
  file.pageText = std::move(text);
  return testing::writtenPDF(file);
}

std::string rotatedPage(int rotate, std::string text) {
  testing::WrittenPDF file;
  file.rotate = rotate;
  file.pageText = std::move(text);
  return testing::writtenPDF(file);
}

std::string passwordProtected() {
  testing::WrittenPDF file;
  file.needsPassword = true;
  return testing::writtenPDF(file);
}

TEST(MacOSWebResearchPDFReaderTest, ReadsPagesInOrderWithMarkersAndMarksThePageWithoutText) {
  const auto pdf = testing::drawnPDF({textPage({"First page opening", "First page closing"}), picturePage(),
                                      textPage({"Third page only line"})},
                                     "Quarterly figures");
  const auto reading = readOrFail(pdf);

  EXPECT_EQ(reading.title, "Quarterly figures");
  EXPECT_EQ(reading.pageCount, 3);
  EXPECT_EQ(reading.pagesWithoutText, (std::vector<std::int64_t>{1}));
  EXPECT_EQ(textsOf(reading.lines),
            (std::vector<std::string>{"[PDF page 1; screenshot pageno=0]", "First page opening", "First page closing",
                                      "[PDF page 2; screenshot pageno=1]",
                                      "[No extractable text; inspect this page image.]",
                                      "[PDF page 3; screenshot pageno=2]", "Third page only line"}));
  for (const auto& line : reading.lines) {
    EXPECT_FALSE(line.continuesPrevious);
    ASSERT_TRUE(line.pageIndex.has_value());
  }
  EXPECT_EQ(reading.lines.front().pageIndex, 0);
  EXPECT_EQ(reading.lines.back().pageIndex, 2);
  EXPECT_TRUE(reading.links.empty());
}

TEST(MacOSWebResearchPDFReaderTest, NumbersWebLinksAcrossPagesAndSkipsOtherSchemes) {
  const auto pdf = testing::drawnPDF(
      {textPage({"Sources"}, {"https://example.org/first"}),
       textPage({"More sources"}, {"mailto:someone@example.org", "HTTP://example.org/second",
                                   "https://user:secret@example.org/x", "https://example.org/third"})});
  const auto reading = readOrFail(pdf);

  EXPECT_EQ(reading.links, (std::vector<Link>{{0, "PDF page 1 link", "https://example.org/first"},
                                              {1, "PDF page 2 link", "HTTP://example.org/second"},
                                              {2, "PDF page 2 link", "https://example.org/third"}}));
  EXPECT_EQ(textsOf(reading.lines),
            (std::vector<std::string>{"[PDF page 1; screenshot pageno=0]", "Sources", "[link 0] PDF page 1 link",
                                      "[PDF page 2; screenshot pageno=1]", "More sources", "[link 1] PDF page 2 link",
                                      "[link 2] PDF page 2 link"}));
  EXPECT_EQ(reading.lines.back().pageIndex, 1);
}

TEST(MacOSWebResearchPDFReaderTest, ReadsTwoThousandPagesAndRefusesOneMore) {
  const auto largest = readOrFail(writtenPages(2000, "Page"));
  EXPECT_EQ(largest.pageCount, 2000);
  EXPECT_EQ(largest.lines[1].text, "Page");
  EXPECT_EQ(largest.lines.back().pageIndex, 1999);

  const auto tooMany = MacOSWebResearchPDFReader::read(writtenPages(2001), {});
  ASSERT_FALSE(tooMany.has_value());
  EXPECT_EQ(tooMany.error(), WebResearchFailure::plain(WebResearchFailure::Case::documentTooComplex));
}

TEST(MacOSWebResearchPDFReaderTest, RefusesMoreThanSixteenMebibytesOfPageText) {
  // 1,100 pages of 200 lines of 80 characters: 17.6 MB of text in all, past the limit by its last pages.
  std::string page;
  for (int line = 0; line < 200; ++line) page += std::string(79, 'x') + "\n";
  const auto pdf = writtenPages(1100, page);
  const auto reading = MacOSWebResearchPDFReader::read(pdf, {});
  ASSERT_FALSE(reading.has_value());
  EXPECT_EQ(reading.error(), WebResearchFailure::plain(WebResearchFailure::Case::documentTooComplex));
}

TEST(MacOSWebResearchPDFReaderTest, FailsForFilesItCannotRead) {
  struct UnreadableFile {
    const char* name;
    std::string bytes;
    WebResearchFailure::Case expected;
  };
  const std::vector<UnreadableFile> cases = {
      {"no PDF at all", "This is a plain text, not a document.", WebResearchFailure::Case::invalidPDF},
      {"empty", "", WebResearchFailure::Case::invalidPDF},
      {"no page", writtenPages(0), WebResearchFailure::Case::invalidPDF},
      {"needs a password", passwordProtected(), WebResearchFailure::Case::pdfLocked},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const auto reading = MacOSWebResearchPDFReader::read(each.bytes, {});
    ASSERT_FALSE(reading.has_value());
    EXPECT_EQ(reading.error(), WebResearchFailure::plain(each.expected));
    const auto page = MacOSWebResearchPDFReader::renderPage(each.bytes, 0, {});
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error(), WebResearchFailure::plain(each.expected));
  }
}

TEST(MacOSWebResearchPDFReaderTest, RendersPagesWithinTheirBoundAndTurnedAsTheyDisplay) {
  struct RenderedSize {
    const char* name;
    std::string pdf;
    std::uint32_t width;
    std::uint32_t height;
  };
  const std::vector<RenderedSize> cases = {
      {"US Letter at twice its size", testing::drawnPDF({textPage({"Letter"})}), 1224, 1584},
      {"a wide sheet scaled down", testing::drawnPDF({sizedTextPage(4800, 2400, {"Wide"})}), 2400,
       1200},
      {"a Letter page stored turned a quarter", rotatedPage(90, "Turned"), 1584, 1224},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const auto png = MacOSWebResearchPDFReader::renderPage(each.pdf, 0, {});
    ASSERT_TRUE(png.has_value()) << png.error().caseName();
    const auto image = testing::decodePng(pngBytesOf(*png));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, each.width);
    EXPECT_EQ(image->height, each.height);
    // The paper is opaque white where nothing is drawn.
    EXPECT_EQ(std::vector<std::uint8_t>(image->rgba.begin(), image->rgba.begin() + 4),
              (std::vector<std::uint8_t>{255, 255, 255, 255}));
  }
}

TEST(MacOSWebResearchPDFReaderTest, RendersTheTextOfThePageItIsAskedFor) {
  const auto pdf = testing::drawnPDF({textPage({}), textPage({std::string(40, 'W')})});
  const auto countDark = [](const testing::DecodedImage& image) {
    std::size_t dark = 0;
    for (std::size_t at = 0; at < image.rgba.size(); at += 4) dark += image.rgba[at] < 128 ? 1 : 0;
    return dark;
  };
  const auto blank = MacOSWebResearchPDFReader::renderPage(pdf, 0, {});
  const auto written = MacOSWebResearchPDFReader::renderPage(pdf, 1, {});
  ASSERT_TRUE(blank.has_value() && written.has_value());
  EXPECT_EQ(countDark(*testing::decodePng(pngBytesOf(*blank))), 0u);
  EXPECT_GT(countDark(*testing::decodePng(pngBytesOf(*written))), 1000u);
}

TEST(MacOSWebResearchPDFReaderTest, RefusesPagesOutsideTheDocument) {
  const auto pdf = testing::drawnPDF({textPage({"One"}), textPage({"Two"})});
  for (const std::int64_t page : {std::int64_t{-1}, std::int64_t{2}, std::int64_t{1} << 40}) {
    SCOPED_TRACE(page);
    const auto png = MacOSWebResearchPDFReader::renderPage(pdf, page, {});
    ASSERT_FALSE(png.has_value());
    EXPECT_EQ(png.error(), WebResearchFailure::plain(WebResearchFailure::Case::invalidPage));
  }
}

TEST(MacOSWebResearchPDFReaderTest, EndsWithTheTaskCancellationOnceAStopIsRequested) {
  const auto pdf = testing::drawnPDF({textPage({"One"})});
  std::stop_source stop;
  stop.request_stop();
  const auto isCancellation = [](const boost::system::system_error& error) {
    return error.code() == boost::asio::error::operation_aborted;
  };
  try {
    (void)MacOSWebResearchPDFReader::read(pdf, stop.get_token());
    ADD_FAILURE() << "the reading went on";
  } catch (const boost::system::system_error& error) {
    EXPECT_TRUE(isCancellation(error));
  }
  try {
    (void)MacOSWebResearchPDFReader::renderPage(pdf, 0, stop.get_token());
    ADD_FAILURE() << "the rendering went on";
  } catch (const boost::system::system_error& error) {
    EXPECT_TRUE(isCancellation(error));
  }
}

TEST(PDFPageLinesTest, SplitsPageTextAtEveryNewlineCharacterSeparately) {
  struct PageTextSplit {
    const char* name;
    std::string text;
    std::vector<std::string> lines;  // after the marker
    bool hasText;
  };
  const std::vector<PageTextSplit> cases = {
      {"a carriage return and line feed pair", "a\r\nb", {"a", "", "b"}, true},
      {"line and paragraph separators, next line", "a\u2028b\u2029c\u0085d", {"a", "b", "c", "d"}, true},
      {"a text ending with a newline", "a\n", {"a", ""}, true},
      {"blank text", " \t\u00A0\u3000\n\f", {"[No extractable text; inspect this page image.]"}, false},
      {"empty text", "", {"[No extractable text; inspect this page image.]"}, false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    std::vector<Line> lines;
    EXPECT_EQ(appendPDFPageTextLines(lines, 4, each.text), each.hasText);
    auto expected = each.lines;
    expected.insert(expected.begin(), "[PDF page 5; screenshot pageno=4]");
    EXPECT_EQ(textsOf(lines), expected);
    for (const auto& line : lines) EXPECT_EQ(line.pageIndex, 4);
  }
}

TEST(PDFPageLinesTest, ShowsOnlyWebLinksWithoutCredentials) {
  struct LinkURL {
    const char* url;
    bool shown;
  };
  for (const auto& each : std::vector<LinkURL>{{"https://example.org/a", true},
                                            {"HtTp://example.org", true},
                                            {"http:///no-host", true},
                                            {"http:no-authority", false},
                                            {"ftp://example.org", false},
                                            {"mailto:someone@example.org", false},
                                            {"https://someone@example.org", false},
                                            {"https://:secret@example.org", false},
                                            {"not a url", false}}) {
    EXPECT_EQ(isShownPDFLinkURL(each.url), each.shown) << each.url;
  }
}

}  // namespace
}  // namespace wayfern
