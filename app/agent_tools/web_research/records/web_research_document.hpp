#pragma once
// One web resource the research tool has read, as numbered text lines with the links, images and
// dates found in it. Immutable once made; `make` caps the fields the evidence store does not charge,
// so a stored document's size stays bounded by its charged cost plus a fixed amount.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_tools/web_research/records/web_research_failure.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct WebResearchExcerpt {
  struct NumberedLine {
    std::int64_t number = 0;  // 0-based position in the document's lines
    std::string text;
    std::optional<std::int64_t> pageIndex;
    friend bool operator==(const NumberedLine&, const NumberedLine&) = default;
  };
  std::vector<NumberedLine> lines;
  std::int64_t totalLines = 0;
  std::optional<std::int64_t> nextLine;  // absent when the excerpt reaches the end
};

struct WebResearchMatches {
  std::int64_t totalMatchingLines = 0;
  std::vector<std::int64_t> matchingLines;                    // ascending, at most the maximum count
  std::vector<WebResearchExcerpt::NumberedLine> context;      // two lines around each listed match
  std::int64_t searchedLineCount = 0;
  std::int64_t omittedMatchingLines = 0;
};

class WebResearchDocument {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Kind, html, plainText, pdf, image);

  struct HTTPMetadata {
    std::optional<std::string> responseDate;  // "Date"
    std::optional<std::string> lastModified;  // "Last-Modified"
    std::optional<std::string> cacheAge;      // "Age"
    std::optional<std::string> cacheControl;  // "Cache-Control"
    std::optional<std::string> etag;          // "ETag"
  };
  struct Line {
    std::string text;  // without a line terminator
    std::optional<std::int64_t> pageIndex;
    bool continuesPrevious = false;  // a later piece of a longer line
    friend bool operator==(const Line&, const Line&) = default;
  };
  struct Link {
    std::int64_t id = 0;
    std::string label;
    std::string url;  // absolute URL text
    friend bool operator==(const Link&, const Link&) = default;
  };
  struct ImageSource {
    std::string url;
    std::string alt;
  };
  struct SourceDate {
    std::string field;  // the declaration the date was read from
    std::string value;  // the date exactly as declared
  };
  struct Fields {
    std::string requestedURL;
    std::string finalURL;
    std::string title;
    std::chrono::system_clock::time_point fetchedAt;
    HTTPMetadata httpMetadata;
    std::string contentSHA256;  // 64 lower-case hex digits of the body
    Kind kind = Kind::html;
    std::vector<Line> lines;
    std::vector<Link> links;
    std::vector<ImageSource> images;
    std::vector<SourceDate> sourceDates;
    std::optional<std::int64_t> pageCount;
    std::vector<std::int64_t> pagesWithoutText;
    std::vector<std::string> notices;
    std::string originalData;  // the body exactly as received
  };

  // Limits of the fields the evidence store does not charge.
  static constexpr std::size_t kMaximumURLBytes = 8192;
  static constexpr std::size_t kMaximumTitleBytes = 1024;
  static constexpr std::size_t kMaximumMetadataValueBytes = 1024;
  static constexpr std::size_t kMaximumSourceDates = 32;
  static constexpr std::size_t kMaximumSourceDateBytes = 256;
  static constexpr std::size_t kMaximumNotices = 32;
  static constexpr std::size_t kMaximumNoticeBytes = 1024;
  static constexpr std::size_t kMaximumPagesWithoutText = 4096;

  // An empty document (no URL, no lines), within every limit.
  WebResearchDocument() = default;

  // A URL longer than the limit fails with `invalidURL`; the title, header values, dates and notices
  // are cut at a character boundary within their limits, and the lists keep their first entries.
  static std::expected<WebResearchDocument, WebResearchFailure> make(Fields fields);

  const Fields& fields() const { return fields_; }

  // Lines holding `query` (case and diacritics ignored), at most `maximumCount` listed, with context.
  std::expected<WebResearchMatches, WebResearchFailure> matches(std::string_view query,
                                                                std::int64_t maximumCount) const;
  // Lines from `start` while they fit `characterBudget`; the first line is taken whatever its length.
  std::expected<WebResearchExcerpt, WebResearchFailure> excerpt(std::int64_t start,
                                                                std::int64_t characterBudget) const;
  std::expected<Link, WebResearchFailure> link(std::int64_t id) const;
  // `index` must name an existing line.
  WebResearchExcerpt::NumberedLine numberedLine(std::size_t index) const;

  // Splits every line into pieces of at most 512 characters; later pieces continue the first.
  static std::vector<Line> chunkLines(const std::vector<Line>& lines);

 private:
  explicit WebResearchDocument(Fields fields) : fields_(std::move(fields)) {}
  Fields fields_;
};

}  // namespace wayfern
