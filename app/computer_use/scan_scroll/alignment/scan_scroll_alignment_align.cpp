#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/computer_use/scan_scroll/alignment/scan_scroll_alignment.hpp"
#include "app/computer_use/scan_scroll/alignment/scan_scroll_line_correspondence.hpp"
#include "app/computer_use/scan_scroll/alignment/scan_scroll_motion_evidence.hpp"
#include "app/computer_use/scan_scroll/alignment/scan_scroll_page_band.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_metrics.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using Alignment = MacOSComputerScanScrollAlignment;
using AlignedPage = MacOSComputerScanScrollPage;
using AlignedRaster = MacOSComputerScanScrollRaster;

// Records the alignment's time when the scan has metrics, on every return.
class AlignmentTiming {
 public:
  explicit AlignmentTiming(MacOSComputerScanScrollMetrics* metrics) : metrics_(metrics) {
    if (metrics_) start_ = metrics_->now();
  }
  ~AlignmentTiming() {
    if (metrics_) metrics_->record("registrationMs", start_);
  }
  AlignmentTiming(const AlignmentTiming&) = delete;
  AlignmentTiming& operator=(const AlignmentTiming&) = delete;

 private:
  MacOSComputerScanScrollMetrics* metrics_;
  foundation::Clock::TimePoint start_{};
};

bool fitsDirection(double translation, ComputerSearchDirection direction) {
  return direction == ComputerSearchDirection::down ? translation > 0 : translation < 0;
}

int occurrences(const AlignedPage& page, const std::string& text) {
  return static_cast<int>(std::count_if(page.locatedLines.begin(), page.locatedLines.end(),
                                        [&](const auto& line) { return line.text == text; }));
}

// Pairs whose two lines read the same distinct text of at least 8 characters with high confidence: what a
// candidate the pixels alone cannot tell apart from its repetitions must show.
int distinctConfidentTextPairs(const AlignedPage& previous, const AlignedPage& current, const std::map<int, int>& pairs) {
  int count = 0;
  for (const auto& [line, previousLine] : pairs) {
    const auto& now = current.locatedLines[static_cast<std::size_t>(line)];
    const auto& before = previous.locatedLines[static_cast<std::size_t>(previousLine)];
    const bool confident = now.confidence.value_or(0) >= 0.9 && before.confidence.value_or(0) >= 0.9;
    if (now.text == before.text && foundation::text::graphemeCount(now.text) >= 8 && confident &&
        occurrences(current, now.text) == 1 && occurrences(previous, now.text) == 1) {
      ++count;
    }
  }
  return count;
}

struct AlignmentCandidateAdmission {
  bool confirmed = false;
  bool textDerived = false;
};

// The one alignment of two pages with images, from the visual preparation on.
class PixelAlignment {
 public:
  PixelAlignment(const AlignedPage& previous, const AlignedPage& current, ComputerSearchDirection direction, bool allowsLocalMotion,
                 const MacOSComputerScanScrollAlignmentEnvironment& environment, Alignment& result, std::optional<double> textCandidate,
                 int anchorCount)
      : previous_(previous), current_(current), direction_(direction), allowsLocalMotion_(allowsLocalMotion),
        environment_(environment), result_(result), text_(textCandidate), anchorCount_(anchorCount) {}

  void run() {
    if (cancelled() || !previous_.regionPNG || !current_.regionPNG) return unavailable();
    previousRaster_ = AlignedRaster::decode(*previous_.regionPNG);
    currentRaster_ = AlignedRaster::decode(*current_.regionPNG);
    if (!previousRaster_ || !currentRaster_ || previousRaster_->width() != currentRaster_->width() ||
        previousRaster_->height() != currentRaster_->height() || !(previous_.bounds.height > 0) ||
        !(previous_.bounds.width > 0)) {
      return unavailable();
    }
    heightPixels_ = currentRaster_->height();
    scale_ = previousRaster_->height() / previous_.bounds.height;
    measureRegistration();
    measureFingerprint();
    if (tryCandidates()) return;
    concludeUnproven();
  }

 private:
  bool cancelled() const { return environment_.isCancelled && environment_.isCancelled(); }

  void unavailable() {
    result_.method = "unverified";
    result_.reason = "visualRegistrationUnavailable";
  }

  void measureRegistration() {
    static const VerticalImageRegistration ownRegistration;
    const ImageRegistration& registration = environment_.registration ? *environment_.registration : ownRegistration;
    const auto measured = registration.translate(*previousRaster_, *currentRaster_);
    if (!measured) {
      registrationFailed_ = true;
      return;
    }
    if (*measured && std::isfinite((*measured)->tx) && std::isfinite((*measured)->ty) && std::abs((*measured)->tx) <= 1) {
      vision_ = -(*measured)->ty / scale_;
    }
  }

  bool agreeVisionAndText() const { return vision_ && text_ && std::abs(*vision_ - *text_) <= 5; }

  void measureFingerprint() {
    if (anchorCount_ <= 2 && !agreeVisionAndText() && previous_.visualFingerprint && current_.visualFingerprint) {
      fingerprint_ = correlatedShift(*previous_.visualFingerprint, *current_.visualFingerprint, previous_.bounds.height);
      if (fingerprint_) result_.diagnostics["uniqueCorrelationCandidateY"] = *fingerprint_;
    }
    result_.diagnostics["visionCandidateAvailable"] = vision_.has_value();
  }

  std::optional<AlignmentCandidateAdmission> admission(double candidate) const {
    if (text_) {
      if (std::abs(*text_ - candidate) > 5) return std::nullopt;
      if (anchorCount_ > 2 || agreeVisionAndText()) return AlignmentCandidateAdmission{true, true};
    }
    if (!fingerprint_) {
      if (!text_ || anchorCount_ < 2) return std::nullopt;
      return AlignmentCandidateAdmission{false, true};
    }
    const bool near = std::abs(*fingerprint_ - candidate) <= std::max(previous_.bounds.height / 64, 4.0);
    if (!near && !(text_ && anchorCount_ >= 2)) return std::nullopt;
    return AlignmentCandidateAdmission{near, !(near && !text_)};
  }

  // The shift of s0 − 1, s0, s0 + 1 with the least error over every third row and column.
  std::optional<std::int64_t> bestShift(double candidate) const {
    const auto centre = static_cast<std::int64_t>(std::round(scale_ * candidate));
    std::optional<std::int64_t> best;
    double bestError = 0;
    for (std::int64_t shift = centre - 1; shift <= centre + 1; ++shift) {
      const auto measured = score(*currentRaster_, shift, MacOSComputerScanScrollWholeOverlap{}, 3, {}, *previousRaster_);
      if (measured && (!best || measured->error < bestError)) best = shift, bestError = measured->error;
    }
    return best;
  }

  bool tryCandidates() {
    std::vector<double> candidates;
    for (const auto& candidate : {vision_, text_, fingerprint_}) {
      if (candidate) candidates.push_back(*candidate);
    }
    const double heightPoints = previous_.bounds.height;
    inset_ = static_cast<std::int64_t>(std::ceil(scale_ * std::min(0.05 * heightPoints, 24.0)));
    for (const double candidate : candidates) {
      if (!(std::abs(candidate) > 2 && std::abs(candidate) < 0.9 * heightPoints) || !fitsDirection(candidate, direction_)) continue;
      const auto admitted = admission(candidate);
      if (!admitted) continue;
      const auto shift = bestShift(candidate);
      if (!shift) continue;
      const auto full = score(*currentRaster_, *shift, MacOSComputerScanScrollWholeOverlap{}, 1, {}, *previousRaster_);
      if (!full) continue;
      const double translation = static_cast<double>(*shift) / scale_;
      if (full->isVerified()) {
        if (acceptWholeOverlap(*admitted, *shift, translation, *full)) return true;
        continue;
      }
      if (tryInterior(*admitted, *shift, translation, *full)) return true;
    }
    return false;
  }

  bool acceptWholeOverlap(const AlignmentCandidateAdmission& admitted, std::int64_t shift, double translation,
                          const AlignedRaster::Score& full) {
    auto pairs = pixelVerifiedLinePairs(previous_, current_, translation, shift, *previousRaster_, *currentRaster_);
    if (!admitted.confirmed && distinctConfidentTextPairs(previous_, current_, pairs) < 2) return false;
    if (vision_ && std::abs(*vision_ - translation) <= 2 / scale_) {
      result_.method = "visionTranslation+pixelVerification";
    } else {
      result_.method = admitted.textDerived ? "textAnchors+pixelVerification" : "uniqueCorrelation+pixelVerification";
    }
    result_.textTranslation = result_.visualTranslation = translation;
    result_.nativeTranslation = vision_;
    result_.pixelError = full.error;
    result_.changedFraction = full.changedFraction;
    result_.displacementTranslation = interiorDisplacement_;
    result_.verifiedLinePairs = std::move(pairs);
    return true;
  }

  bool tryInterior(const AlignmentCandidateAdmission& admitted, std::int64_t shift, double translation, const AlignedRaster::Score& full) {
    const std::int64_t height = heightPixels_;
    const std::int64_t top = std::max(inset_, inset_ - shift);
    const std::int64_t bottom = std::min(height - inset_, height - inset_ - shift);
    const MacOSComputerScanScrollPixelRect band{static_cast<double>(inset_), static_cast<double>(top),
                                                static_cast<double>(static_cast<std::int64_t>(currentRaster_->width()) - 2 * inset_),
                                                static_cast<double>(bottom - top)};
    bool proven = false;
    if (admitted.confirmed && holdsEnoughOverlapRows(bottom - top, heightPixels_)) {
      const auto bandScore = score(*currentRaster_, shift, band, 1, {}, *previousRaster_);
      const bool wholeInteriorVerified = bandScore && bandScore->isVerified();
      const int patches = wholeInteriorVerified
                              ? 0
                              : uniqueStablePatchCount(*previousRaster_, *currentRaster_, band, shift, 2, environment_.isCancelled);
      if (wholeInteriorVerified || patches >= 2) {
        proven = true;
        interiorDisplacement_ = translation;
        interiorSucceeded_ = true;
        result_.diagnostics["interiorMotionEvidence"] = foundation::JsonObject{
            {"insetPixels", inset_},
            {"overlapHeightPixels", bottom - top},
            {"wholeInteriorVerified", wholeInteriorVerified},
            {"uniqueStablePatches", patches},
            {"meanPixelError", bandScore ? foundation::Json(bandScore->error) : foundation::Json(nullptr)},
            {"changedPixelFraction", bandScore ? foundation::Json(bandScore->changedFraction) : foundation::Json(nullptr)},
            {"fullOverlapMeanPixelError", full.error},
            {"fullOverlapChangedPixelFraction", full.changedFraction},
        };
      }
    }
    if (!proven && noInteriorAttempt_) return false;
    if (interiorDisplacement_ == translation) {
      if (const auto seam = stableSeamRow(*previousRaster_, *currentRaster_, shift, inset_)) {
        result_.method = "verifiedMotion+stablePixelSeam";
        result_.verifiedSeamY = static_cast<double>(*seam) / scale_;
        result_.textTranslation = result_.visualTranslation = translation;
        result_.displacementTranslation = interiorDisplacement_;
        result_.nativeTranslation = vision_;
        result_.verifiedLinePairs = pixelVerifiedLinePairs(previous_, current_, translation, shift, *previousRaster_, *currentRaster_);
        return true;
      }
    }
    noInteriorAttempt_ = false;
    return false;
  }

  void alignLocalMotionBand() {
    const auto band = changedRowBand(*previousRaster_, *currentRaster_);
    if (!band) return;
    const auto previousBand = pageCroppedToBand(previous_, *previousRaster_, *band);
    const auto currentBand = pageCroppedToBand(current_, *currentRaster_, *band);
    if (!previousBand || !currentBand) return;
    const auto nested = Alignment::align(*previousBand, *currentBand, direction_, false, environment_);
    const auto displacement = nested.visualTranslation ? nested.visualTranslation : nested.displacementTranslation;
    if (!displacement) return;
    interiorDisplacement_ = displacement;
    interiorSucceeded_ = true;
    result_.diagnostics["localMotionBand"] = foundation::JsonObject{
        {"bounds", boundsJSONValue(previousBand->bounds)}, {"method", nested.method}, {"displacementY", *displacement}};
  }

  void concludeUnproven() {
    if (allowsLocalMotion_ && noInteriorAttempt_) alignLocalMotionBand();
    const bool textUsable = result_.textTranslation.has_value();
    result_.method = textUsable ? "textAnchors" : interiorSucceeded_ ? "interiorMotion+pixelVerification" : "unverified";
    result_.reason = registrationFailed_ ? "visionRegistrationFailed" : "ambiguousOrChangedVisualOverlap";
    result_.displacementTranslation = interiorDisplacement_;
    result_.nativeTranslation = vision_;
  }

  const AlignedPage& previous_;
  const AlignedPage& current_;
  const ComputerSearchDirection direction_;
  const bool allowsLocalMotion_;
  const MacOSComputerScanScrollAlignmentEnvironment& environment_;
  Alignment& result_;
  const std::optional<double> text_;
  const int anchorCount_;
  std::optional<AlignedRaster> previousRaster_;
  std::optional<AlignedRaster> currentRaster_;
  std::uint32_t heightPixels_ = 0;
  double scale_ = 1;
  std::int64_t inset_ = 0;
  std::optional<double> vision_;
  std::optional<double> fingerprint_;
  bool registrationFailed_ = false;
  std::optional<double> interiorDisplacement_;
  bool interiorSucceeded_ = false;
  bool noInteriorAttempt_ = true;
};

}  // namespace

Alignment Alignment::align(const AlignedPage& previous, const AlignedPage& current, ComputerSearchDirection direction, bool allowsLocalMotion,
                           const MacOSComputerScanScrollAlignmentEnvironment& environment) {
  const AlignmentTiming timing(environment.metrics);
  Alignment result;
  const bool vertical = direction == ComputerSearchDirection::up || direction == ComputerSearchDirection::down;
  if (previous.bounds != current.bounds || previous.identity != current.identity || !vertical) {
    result.method = "unverified";
    result.reason = "incompatibleGeometryOrDirection";
    result.visualApplicable = previous.regionPNG.has_value() || current.regionPNG.has_value();
    return result;
  }
  const auto text = textAnchorTranslation(previous, current, direction);
  if (text.translation && text.anchors >= 3) result.textTranslation = text.translation;
  result.diagnostics["distinctTextAnchorCount"] = text.anchors;

  if (!previous.regionPNG && !current.regionPNG) {
    result.method = result.textTranslation ? "accessibilityTextAnchors" : "unverified";
    if (!result.textTranslation) result.reason = "insufficientDistinctTextAnchors";
    return result;
  }
  if (text.translation) result.diagnostics["textCandidateY"] = *text.translation;
  result.visualApplicable = true;
  PixelAlignment(previous, current, direction, allowsLocalMotion, environment, result, text.translation, text.anchors).run();
  return result;
}

}  // namespace wayfern
