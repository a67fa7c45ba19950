#include "app/computer_use/scan_scroll/model/scan_scroll_text_accumulator.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "app/computer_use/scan_scroll/model/scan_scroll_text_units.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using Accumulator = MacOSComputerScanScrollTextAccumulator;

// Within 3 points of the region's top or bottom edge; a content unit is clipped when it was not read whole.
bool isClippedLine(const MacOSComputerScanScrollLine& line, const ComputerWindowLocalBounds& region) {
  if (line.contentUnit) return line.contentIncomplete;
  return line.frame.y <= region.y + 3 || line.frame.y + line.frame.height >= region.y + region.height - 3;
}

double confidenceOrZero(const MacOSComputerScanScrollLine& line) { return line.confidence.value_or(0); }

bool hasLowConfidence(const MacOSComputerScanScrollLine& line) { return line.confidence && *line.confidence < 0.5; }

long long characterCount(const std::string& text) { return static_cast<long long>(foundation::text::graphemeCount(text)); }

}  // namespace

void Accumulator::seed(const MacOSComputerScanScrollPage& anchor) {
  hasPrevious_ = true;
  const auto count = static_cast<std::int64_t>(anchor.locatedLines.size());
  nextIdentity_ = count;
  previousBindings_.clear();
  collected_.clear();
  for (std::int64_t i = 0; i < count; ++i) {
    previousBindings_[static_cast<int>(i)] = i;
    const auto& line = anchor.locatedLines[static_cast<std::size_t>(i)];
    collected_.push_back(Line{i, line, midY(line.frame), 1, i, Continuity::initial, isClippedLine(line, anchor.bounds),
                              false, i});
  }
}

Accumulator::Continuity Accumulator::ingest(const MacOSComputerScanScrollPage& page, ComputerSearchDirection direction,
                                            std::int64_t pageNumber, std::optional<double> translation,
                                            const std::map<int, int>& bindings, const std::set<int>& standing) {
  lastContinuityIssues_.clear();
  std::map<int, std::int64_t> newBindings;
  std::set<std::int64_t> boundIdentities;
  const bool hadPrevious = hasPrevious_;
  Continuity result = Continuity::initial;
  if (translation) {
    translation_ += *translation;
    if (hadPrevious) result = Continuity::confirmed;
  } else if (hadPrevious) {
    result = Continuity::unknown;
    const bool backwards = direction == ComputerSearchDirection::up || direction == ComputerSearchDirection::left;
    translation_ += backwards ? -page.bounds.height : page.bounds.height;
  }

  for (std::size_t index = 0; index < page.locatedLines.size(); ++index) {
    const int lineIndex = static_cast<int>(index);
    if (standing.contains(lineIndex)) continue;
    const auto& line = page.locatedLines[index];
    const double globalY = midY(line.frame) + translation_;
    const bool clipped = isClippedLine(line, page.bounds);
    std::vector<std::size_t> candidates;
    if (translation) candidates = positionalCandidates(line, globalY);

    bool pixelIdentity = false;
    std::int64_t anchorIdentity = -1;
    if (const auto binding = bindings.find(lineIndex); binding != bindings.end() && !previousBindings_.empty()) {
      if (const auto previous = previousBindings_.find(binding->second); previous != previousBindings_.end()) {
        pixelIdentity = true;
        anchorIdentity = previous->second;
        const auto same = std::find_if(collected_.begin(), collected_.end(),
                                       [&](const Line& kept) { return kept.identity == anchorIdentity; });
        if (same != collected_.end()) candidates = {static_cast<std::size_t>(same - collected_.begin())};
      }
    }

    bool raiseIssue = candidates.size() > 1;
    if (candidates.size() == 1) {
      Line& kept = collected_[candidates.front()];
      const bool matches =
          !boundIdentities.contains(kept.identity) &&
          (foundation::text::canonicallyEquivalent(kept.value.text, line.text) ||
           (pixelIdentity && kept.identity == anchorIdentity) ||
           (kept.value.isRecognised() && line.isRecognised() &&
            (fuzzyTextMatch(kept.value.text, line.text) || kept.clipped || clipped)));
      if (matches) {
        newBindings[lineIndex] = kept.identity;
        boundIdentities.insert(kept.identity);
        replaceOrKeep(kept, line, globalY, clipped, pageNumber, lineIndex, result,
                      pixelIdentity && kept.identity == anchorIdentity);
        continue;
      }
      raiseIssue = true;
    }

    if (raiseIssue) {
      const bool lowConfidence =
          hasLowConfidence(line) || std::all_of(candidates.begin(), candidates.end(), [&](std::size_t candidate) {
            return hasLowConfidence(collected_[candidate].value);
          });
      if (!lowConfidence) result = Continuity::unknown;
      foundation::JsonArray candidateList;
      for (const auto candidate : candidates) {
        candidateList.push_back(foundation::JsonObject{
            {"page", static_cast<long long>(collected_[candidate].page)},
            {"lineIndex", static_cast<long long>(collected_[candidate].sourceIndex)},
        });
      }
      lastContinuityIssues_.push_back(foundation::JsonObject{
          {"lineIndex", lineIndex},
          {"reason", lowConfidence            ? "lowConfidenceCorrespondence"
                     : candidates.size() > 1 ? "ambiguousLineCorrespondence"
                                             : "overlapObservationChanged"},
          {"pixelIdentityAvailable", pixelIdentity},
          {"candidates", std::move(candidateList)},
      });
    }

    const std::int64_t identity = nextIdentity_++;
    newBindings[lineIndex] = identity;
    boundIdentities.insert(identity);
    collected_.push_back(Line{identity, line, globalY, pageNumber, lineIndex, result, clipped, true, std::nullopt});
  }

  sortCollected();
  hasPrevious_ = true;
  previousBindings_ = std::move(newBindings);
  return result;
}

std::vector<std::size_t> Accumulator::positionalCandidates(const MacOSComputerScanScrollLine& line, double globalY) const {
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < collected_.size(); ++i) {
    const auto& frame = collected_[i].value.frame;
    const double reach = std::max(0.5 * std::max(line.frame.height, frame.height), 6.0);
    if (std::abs(collected_[i].globalY - globalY) <= reach && sharesColumn(line.frame, frame)) candidates.push_back(i);
  }
  return candidates;
}

void Accumulator::replaceOrKeep(Line& kept, const MacOSComputerScanScrollLine& line, double globalY, bool clipped,
                                std::int64_t pageNumber, int lineIndex, Continuity continuity, bool anchoredByPixels) {
  bool replace = false;
  if (anchoredByPixels && characterCount(line.text) > characterCount(kept.value.text) &&
      foundation::text::lowercased(line.text).find(foundation::text::lowercased(kept.value.text)) != std::string::npos &&
      line.frame.width > kept.value.frame.width && confidenceOrZero(line) >= confidenceOrZero(kept.value)) {
    replace = true;
  } else if (kept.clipped != clipped) {
    replace = kept.clipped;
  } else {
    replace = confidenceOrZero(line) > confidenceOrZero(kept.value) + 0.03;
  }
  if (!replace) return;
  if (kept.anchorLineIndex && !foundation::text::canonicallyEquivalent(kept.value.text, line.text)) {
    corrections_.push_back(foundation::JsonObject{
        {"anchorLineIndex", static_cast<long long>(*kept.anchorLineIndex)},
        {"text", line.text},
        {"page", static_cast<long long>(pageNumber)},
        {"lineIndex", lineIndex},
    });
  }
  kept = Line{kept.identity, line, globalY, pageNumber, lineIndex, continuity, clipped, kept.emitted, kept.anchorLineIndex};
}

void Accumulator::sortCollected() {
  std::sort(collected_.begin(), collected_.end(), [](const Line& a, const Line& b) {
    return std::tie(a.globalY, a.value.frame.x, a.identity) < std::tie(b.globalY, b.value.frame.x, b.identity);
  });
}

std::vector<Accumulator::Emitted> Accumulator::emittedLines() const {
  std::vector<Emitted> emitted;
  std::int64_t offset = 0;
  for (const auto& line : collected_) {
    if (!line.emitted) continue;
    if (!emitted.empty()) offset += 1;
    const std::int64_t length = characterCount(line.value.text);
    emitted.push_back({&line, offset, length});
    offset += length;
  }
  return emitted;
}

std::string Accumulator::text() const {
  std::string joined;
  bool first = true;
  for (const auto& line : collected_) {
    if (!line.emitted) continue;
    if (!first) joined += '\n';
    joined += line.value.text;
    first = false;
  }
  return joined;
}

std::vector<foundation::Json> Accumulator::segments() const {
  std::vector<foundation::Json> segments;
  for (const auto& [line, offset, length] : emittedLines()) {
    segments.push_back(foundation::JsonObject{
        {"page", static_cast<long long>(line->page)},
        {"lineIndex", static_cast<long long>(line->sourceIndex)},
        {"textOffset", static_cast<long long>(offset)},
        {"textLength", static_cast<long long>(length)},
        {"clipped", line->clipped},
    });
  }
  return segments;
}

std::vector<Accumulator::PageRange> Accumulator::pageRanges() const {
  std::vector<PageRange> ranges;
  for (const auto& [line, offset, length] : emittedLines()) {
    if (!ranges.empty() && ranges.back().pageNumber == line->page && ranges.back().continuity == line->continuity) {
      ranges.back().length = offset + length - ranges.back().offset;
    } else {
      ranges.push_back({line->page, offset, length, line->continuity});
    }
  }
  return ranges;
}

bool Accumulator::hasClippedEmittedLine() const {
  return std::any_of(collected_.begin(), collected_.end(), [](const Line& line) { return line.emitted && line.clipped; });
}

std::vector<foundation::Json> Accumulator::lowConfidenceIssues() const {
  std::vector<foundation::Json> issues;
  for (const auto& line : collected_) {
    if (!line.emitted || !hasLowConfidence(line.value)) continue;
    issues.push_back(foundation::JsonObject{
        {"reason", "lowOCRConfidence"},
        {"page", static_cast<long long>(line.page)},
        {"lineIndex", static_cast<long long>(line.sourceIndex)},
        {"confidence", *line.value.confidence},
    });
  }
  return issues;
}

}  // namespace wayfern
