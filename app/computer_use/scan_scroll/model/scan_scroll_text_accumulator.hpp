#pragma once
// The text of one scan without repeated lines: every page's lines merged into one list of distinct
// lines in reading order. For each page it decides which lines were already read (at a position shifted
// by the scroll, or proven by pixel identity), which are new, and whether the page's place in the text
// is proven; every doubt becomes a line-correspondence issue. A value owned by one running scan.
#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/request_model/computer_search_vocabulary.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_page.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class MacOSComputerScanScrollTextAccumulator {
 public:
  // How a page's place in the text is known: first page, measured translation without contradiction,
  // or placed without proof.
  FOUNDATION_NAMED_NESTED_ENUM(Continuity, initial, confirmed, unknown);

  struct PageRange {
    std::int64_t pageNumber = 0;
    std::int64_t offset = 0;  // characters
    std::int64_t length = 0;  // characters, the line feeds between its lines included
    Continuity continuity = Continuity::initial;
    friend bool operator==(const PageRange&, const PageRange&) = default;
  };

  // Starts a continuation from the page an earlier call ended on: its lines are known, not emitted.
  // At most once, before the first `ingest`.
  void seed(const MacOSComputerScanScrollPage& anchor);
  // Merges one page. `translation` is how far the content moved up since the previous page (absent when
  // not measured); `bindings` maps a line of this page to a line of the previous page shown by the same
  // pixels. The lines in `standing` stood still while the content moved (a title, a column header, the
  // buttons around a list): an earlier page gave their text, so they are not merged again.
  Continuity ingest(const MacOSComputerScanScrollPage& page, ComputerSearchDirection direction, std::int64_t pageNumber,
                    std::optional<double> translation, const std::map<int, int>& bindings,
                    const std::set<int>& standing = {});

  // The emitted lines joined by line feeds.
  std::string text() const;
  // {"page", "lineIndex", "textOffset", "textLength", "clipped"} per emitted line.
  std::vector<foundation::Json> segments() const;
  std::vector<PageRange> pageRanges() const;
  bool hasClippedEmittedLine() const;
  // {"reason": "lowOCRConfidence", "page", "lineIndex", "confidence"} per emitted line below 0.5.
  std::vector<foundation::Json> lowConfidenceIssues() const;
  // Anchor lines read again with other text: {"anchorLineIndex", "text", "page", "lineIndex"}.
  const std::vector<foundation::Json>& corrections() const { return corrections_; }
  // The most recent page's issues: {"lineIndex", "reason", "pixelIdentityAvailable", "candidates"}.
  const std::vector<foundation::Json>& lastContinuityIssues() const { return lastContinuityIssues_; }

 private:
  struct Line {
    std::int64_t identity = 0;  // unique within the scan, never reused
    MacOSComputerScanScrollLine value;
    double globalY = 0;
    std::int64_t page = 0;
    std::int64_t sourceIndex = 0;
    Continuity continuity = Continuity::initial;
    bool clipped = false;
    bool emitted = true;  // false for the lines of a continuation's anchor
    std::optional<std::int64_t> anchorLineIndex;
  };
  struct Emitted {
    const Line* line;
    std::int64_t offset;
    std::int64_t length;
  };

  std::vector<Line> collected_;
  bool hasPrevious_ = false;  // only the presence of the previous page is ever read
  double translation_ = 0;
  std::int64_t nextIdentity_ = 0;
  std::map<int, std::int64_t> previousBindings_;
  std::vector<foundation::Json> corrections_;
  std::vector<foundation::Json> lastContinuityIssues_;

  std::vector<std::size_t> positionalCandidates(const MacOSComputerScanScrollLine& line, double globalY) const;
  void replaceOrKeep(Line& kept, const MacOSComputerScanScrollLine& line, double globalY, bool clipped,
                     std::int64_t pageNumber, int lineIndex, Continuity continuity, bool anchoredByPixels);
  std::vector<Emitted> emittedLines() const;
  void sortCollected();
};

}  // namespace wayfern
