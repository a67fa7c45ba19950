#include "app/agent_tools/web_research/records/web_research_document.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wayfern {
namespace {

using DocumentLine = WebResearchDocument::Line;
using DocumentFailureCase = WebResearchFailure::Case;

WebResearchDocument documentOfLines(std::vector<DocumentLine> lines) {
  WebResearchDocument::Fields fields;
  fields.lines = std::move(lines);
  fields.links = {{3, "three", "https://example.invalid/3"}, {7, "seven", "https://example.invalid/7"}};
  return *WebResearchDocument::make(std::move(fields));
}

std::vector<DocumentLine> plainDocumentLines(std::vector<std::string> texts) {
  std::vector<DocumentLine> lines;
  for (auto& text : texts) lines.push_back({std::move(text), std::nullopt, false});
  return lines;
}

std::string repeatedText(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t index = 0; index < count; ++index) text += piece;
  return text;
}

std::vector<std::int64_t> lineNumbers(const std::vector<WebResearchExcerpt::NumberedLine>& lines) {
  std::vector<std::int64_t> result;
  for (const auto& line : lines) result.push_back(line.number);
  return result;
}

TEST(WebResearchDocumentMatches, QueryLimitsInCharacters) {
  const auto document = documentOfLines(plainDocumentLines({"x"}));
  // 2,048 characters of two scalars each pass; one more fails.
  EXPECT_TRUE(document.matches(repeatedText("e\xCC\x81", 2048), 1).has_value());
  EXPECT_EQ(document.matches(repeatedText("e\xCC\x81", 2049), 1).error().kind(), DocumentFailureCase::invalidPattern);
  EXPECT_EQ(document.matches("", 1).error().kind(), DocumentFailureCase::invalidPattern);
  EXPECT_EQ(document.matches("x", 0).error().kind(), DocumentFailureCase::invalidPattern);
}

TEST(WebResearchDocumentMatches, IgnoresCaseAndDiacritics) {
  const auto document = documentOfLines(plainDocumentLines({"Caf\xC3\xA9 au lait", "CAFE NOIR", "tea", "cafe\xCC\x81 decomposed"}));
  const auto found = document.matches("cafe", 30);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->matchingLines, (std::vector<std::int64_t>{0, 1, 3}));
}

TEST(WebResearchDocumentMatches, OccurrenceCountsForTheLineItStartsIn) {
  const auto document = documentOfLines({{"xyzabc", std::nullopt, false}, {"defuvw", std::nullopt, true}});
  EXPECT_EQ(document.matches("cdef", 30)->matchingLines, (std::vector<std::int64_t>{0}));
  EXPECT_EQ(document.matches("def", 30)->matchingLines, (std::vector<std::int64_t>{1}));
}

TEST(WebResearchDocumentMatches, MaximumCountAndContext) {
  const auto document = documentOfLines(plainDocumentLines(std::vector<std::string>(50, "match")));
  const auto found = document.matches("match", 30);
  EXPECT_EQ(found->totalMatchingLines, 50);
  EXPECT_EQ(found->matchingLines.size(), 30u);
  EXPECT_EQ(found->omittedMatchingLines, 20);
  EXPECT_EQ(found->searchedLineCount, 50);
  EXPECT_EQ(found->context.front().number, 0);
  EXPECT_EQ(found->context.back().number, 31);

  const auto sparse = documentOfLines(plainDocumentLines({"a", "hit", "b", "hit", "c"})).matches("hit", 8);
  EXPECT_EQ(lineNumbers(sparse->context), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));

  const auto empty = documentOfLines({}).matches("hit", 8);
  EXPECT_EQ(empty->totalMatchingLines, 0);
  EXPECT_TRUE(empty->context.empty());
}

TEST(WebResearchDocumentExcerpt, BudgetAndRange) {
  const auto document = documentOfLines(plainDocumentLines({std::string(5000, 'a'), "bb", "cc"}));
  const auto first = document.excerpt(0, 1);
  EXPECT_EQ(lineNumbers(first->lines), (std::vector<std::int64_t>{0}));
  EXPECT_EQ(first->nextLine, 1);
  const auto rest = document.excerpt(1, 4);
  EXPECT_EQ(lineNumbers(rest->lines), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(rest->nextLine, std::nullopt);
  EXPECT_EQ(document.excerpt(1, 3)->nextLine, 2);
  for (const auto& [start, budget] : std::vector<std::pair<int, int>>{{3, 10}, {-1, 10}, {0, 0}}) {
    EXPECT_EQ(document.excerpt(start, budget).error().kind(), DocumentFailureCase::invalidReadRange) << start << "," << budget;
  }
  const auto none = documentOfLines({});
  EXPECT_EQ(none.excerpt(0, 1)->totalLines, 0);
  EXPECT_FALSE(none.excerpt(1, 1).has_value());
  EXPECT_FALSE(none.excerpt(0, 0).has_value());
}

TEST(WebResearchDocumentLink, ByNumber) {
  const auto document = documentOfLines({});
  EXPECT_EQ(document.link(7)->label, "seven");
  EXPECT_EQ(document.link(4).error().kind(), DocumentFailureCase::linkUnavailable);
}

TEST(WebResearchDocumentChunkLines, SplitsAt512Characters) {
  const auto pieces = WebResearchDocument::chunkLines({{repeatedText("e\xCC\x81", 1100), 4, true}, {"", 5, false}});
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].text, repeatedText("e\xCC\x81", 512));
  EXPECT_EQ(pieces[2].text, repeatedText("e\xCC\x81", 76));
  EXPECT_EQ((std::vector<bool>{pieces[0].continuesPrevious, pieces[1].continuesPrevious, pieces[2].continuesPrevious}),
            (std::vector<bool>{false, true, true}));
  EXPECT_EQ(pieces[1].pageIndex, 4);
  EXPECT_EQ(pieces[3], (DocumentLine{"", 5, false}));
}

TEST(WebResearchDocumentMake, CapsTheFieldsTheStoreDoesNotCharge) {
  WebResearchDocument::Fields fields;
  fields.title = repeatedText("\xC3\xA9", 1000);  // 2,000 bytes
  fields.httpMetadata.etag = std::string(5000, 'e');
  fields.sourceDates.assign(100, {std::string(1000, 'f'), "2026"});
  fields.notices.assign(100, std::string(5000, 'n'));
  fields.pagesWithoutText.assign(100'000, 1);
  const auto document = WebResearchDocument::make(fields);
  ASSERT_TRUE(document.has_value());
  const auto& capped = document->fields();
  EXPECT_EQ(capped.title, repeatedText("\xC3\xA9", 512));
  EXPECT_EQ(capped.httpMetadata.etag->size(), WebResearchDocument::kMaximumMetadataValueBytes);
  EXPECT_EQ(capped.sourceDates.size(), WebResearchDocument::kMaximumSourceDates);
  EXPECT_EQ(capped.sourceDates[0].field.size(), WebResearchDocument::kMaximumSourceDateBytes);
  EXPECT_EQ(capped.notices.size(), WebResearchDocument::kMaximumNotices);
  EXPECT_EQ(capped.notices[0].size(), WebResearchDocument::kMaximumNoticeBytes);
  EXPECT_EQ(capped.pagesWithoutText.size(), WebResearchDocument::kMaximumPagesWithoutText);

  fields.finalURL = "https://example.invalid/" + std::string(WebResearchDocument::kMaximumURLBytes, 'u');
  EXPECT_EQ(WebResearchDocument::make(fields).error().kind(), DocumentFailureCase::invalidURL);
}

}  // namespace
}  // namespace wayfern
