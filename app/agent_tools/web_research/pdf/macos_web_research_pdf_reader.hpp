#pragma once
// MacOSWebResearchPDFReader: a PDF document's text as numbered lines with page markers, its web links
// and title, and single pages rendered to PNG for the screenshot operation. Stateless; every call
// parses the bytes anew.
//
// Reading and rendering are CPU-heavy and block: call them on a worker pool (BlockingExecutor), never
// on a strand or the main thread. A stop requested of `cancellation` ends `read` before its next page
// and `renderPage` before it draws, by throwing the task's cancellation (`boost::system::system_error`
// with `operation_aborted`), so the awaiting coroutine ends as a cancelled task does.
#include <cstdint>
#include <expected>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_tools/web_research/records/web_research_document.hpp"
#include "app/agent_tools/web_research/records/web_research_failure.hpp"

namespace wayfern {

// One PDF opened from its bytes (it keeps its own copy of them), readable page by page.
class MacOSWebResearchPDFDocument {
 public:
  struct Parsed;
  explicit MacOSWebResearchPDFDocument(std::unique_ptr<Parsed> parsed);
  MacOSWebResearchPDFDocument(MacOSWebResearchPDFDocument&&) noexcept;
  MacOSWebResearchPDFDocument& operator=(MacOSWebResearchPDFDocument&&) noexcept;
  ~MacOSWebResearchPDFDocument();

  std::int64_t pageCount() const;
  Parsed& parsed() const { return *parsed_; }

 private:
  std::unique_ptr<Parsed> parsed_;
};

class MacOSWebResearchPDFReader {
 public:
  static constexpr std::int64_t kMaximumPages = 2000;
  static constexpr std::int64_t kMaximumTextBytes = 16'777'216;
  static constexpr double kMaximumRenderedSide = 2400;
  static constexpr double kMaximumRenderScale = 2.0;

  struct Reading {
    std::string title;
    std::vector<WebResearchDocument::Line> lines;  // page markers, page text, no-text and link lines
    std::vector<WebResearchDocument::Link> links;  // ids 0, 1, 2 … across the whole document
    std::int64_t pageCount = 0;
    std::vector<std::int64_t> pagesWithoutText;  // 0-based, ascending
  };

  // `invalidPDF` when the bytes do not open as a PDF or it has no page; `pdfLocked` when it needs a
  // password.
  static std::expected<MacOSWebResearchPDFDocument, WebResearchFailure> open(std::string_view bytes);

  // `invalidPDF`, `pdfLocked`, or `documentTooComplex` past 2,000 pages or 16 MiB of page text.
  static std::expected<Reading, WebResearchFailure> read(std::string_view bytes, const std::stop_token& cancellation);

  // The PNG of page `pageIndex` (0-based), longer side at most 2,400 pixels, scale at most 2.0, on white.
  // `invalidPDF`, `pdfLocked`, `invalidPage` (index out of range) or `renderingFailed`.
  static std::expected<std::string, WebResearchFailure> renderPage(std::string_view bytes, std::int64_t pageIndex,
                                                                   const std::stop_token& cancellation);
};

}  // namespace wayfern
