#pragma once
// One observation of a scan region, and the comparisons every step of a scan makes between two of them:
// nothing changed, the region moved or not, two settle samples agree, the text moved by how much.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/computer_use/input/windows/program_window_binding.hpp"
#include "app/computer_use/page_scroll/scroll_position.hpp"
#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/computer_use/request_model/computer_capture.hpp"
#include "app/computer_use/request_model/computer_search_vocabulary.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_line.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_visual_fingerprint.hpp"

namespace wayfern {

// The saved image of a page that a continuation resumes from.
struct MacOSComputerScanScrollAnchorArtifact {
  std::string url;                     // the saved page file
  std::array<std::uint8_t, 32> digest{};  // SHA-256 of the page's region PNG bytes
  friend bool operator==(const MacOSComputerScanScrollAnchorArtifact&, const MacOSComputerScanScrollAnchorArtifact&) = default;
};

struct MacOSComputerScanScrollPage {
  std::vector<MacOSComputerScanScrollLine> locatedLines;  // ordered by frame top, then left edge
  ComputerQuartzGlobalBounds windowFrame;                 // screen points at the observation
  MacOSComputerProgramWindowBinding identity;
  std::optional<std::vector<std::uint8_t>> regionPNG;     // absent without a capture
  std::string accessibilityFingerprint;                   // empty when no element was visible
  std::optional<MacOSComputerScanScrollVisualFingerprint> visualFingerprint;
  bool accessibilityTruncated = false;  // the tree read stopped before covering the window
  std::optional<MacOSComputerScrollPosition> position;
  ComputerWindowLocalBounds bounds;     // the region
  std::optional<ComputerCaptureExecution> capture;
  std::optional<MacOSComputerScanScrollAnchorArtifact> anchorArtifact;
  std::vector<ComputerWindowLocalBounds> scrollBarFrames;

  std::vector<std::string> lineTexts() const;
  // The page a continuation keeps: no image bytes and no capture; the fingerprint stays.
  MacOSComputerScanScrollPage withoutCapture() const;
  std::set<std::uint32_t> surfaceWindowIDs() const;

  // More than two accessibility lines with at least three distinct texts, the same count on `other`,
  // equal accessibility fingerprints and the lines pairwise complete, equal in text and frame.
  bool hasSameAccessibilityContent(const MacOSComputerScanScrollPage& other) const;
  // Nothing changed: same window instance, region, window size and scroll position, and equal image
  // bytes, or (neither having an image) the same complete accessibility content.
  bool showsSameObservation(const MacOSComputerScanScrollPage& other) const;
  // True unchanged, false changed, nothing undetermined.
  std::optional<bool> unchangedVerdict(const MacOSComputerScanScrollPage& other) const;
  // The evidence `unchangedVerdict` rests on, by name.
  std::string movementEvidenceKind(const MacOSComputerScanScrollPage& other) const;
  // The region visibly moved since `earlier`: its scroll position changed, or (with fingerprints) its
  // rows changed as a scroll changes them and a highlight or a caret does not.
  bool showsMovementFrom(const MacOSComputerScanScrollPage& earlier) const;
  // Whether two consecutive settle samples agree.
  bool settleMatch(const MacOSComputerScanScrollPage& other) const;
  // The vertical translation from `other` (earlier) to this page measured by at least three text
  // anchors in exactly one direction; only for pages without images of one region of one window.
  std::optional<double> accessibilityTextTranslation(const MacOSComputerScanScrollPage& other) const;

  bool sameSurfaceAs(const MacOSComputerScanScrollPage& other) const;
  friend bool operator==(const MacOSComputerScanScrollPage&, const MacOSComputerScanScrollPage&) = default;
};

struct MacOSComputerScanScrollTextAnchorTranslation {
  std::optional<double> translation;  // points, positive when the content moved up
  int anchors = 0;                    // the agreeing anchors it rests on
  friend bool operator==(const MacOSComputerScanScrollTextAnchorTranslation&,
                         const MacOSComputerScanScrollTextAnchorTranslation&) = default;
};

// The median translation of the unique lines of at least four characters found once on both pages in
// the same column, moved the way `direction` scrolls; nothing when two equally supported clusters disagree.
MacOSComputerScanScrollTextAnchorTranslation textAnchorTranslation(const MacOSComputerScanScrollPage& previous,
                                                                   const MacOSComputerScanScrollPage& current,
                                                                   ComputerSearchDirection direction);

}  // namespace wayfern
