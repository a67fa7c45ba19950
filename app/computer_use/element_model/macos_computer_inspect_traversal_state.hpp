#pragma once
// The state of one walk over a window's accessibility tree: the candidates it keeps with their parent
// and child links, how each visited element is kept (a candidate, texts given to an owner above it, or
// nothing), and the coverage limits every walk shares.
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/computer_use/element_model/macos_computer_element_candidate.hpp"

namespace wayfern {

// One element after its visit: structural elements have no facts.
struct MacOSComputerVisitedElement {
  std::optional<ComputerRetainedElementIdentity> retainedIdentity;
  std::optional<MacOSComputerElementFacts> facts;
  std::optional<platform::DesktopRect> frame;
  std::optional<platform::DesktopRect> visibleFrame;
  bool exposesBounds = false;
  MacOSComputerElementVisibility visibility = MacOSComputerElementVisibility::visible;
};

// How a visited element with facts is kept.
struct MacOSComputerContentKind {
  enum class Case { notKept, candidate, textsForTextOwner, textsForActionableTextOwner };
  // What a candidate means to the texts below it: it owns them, lets them through to its own owners, or
  // cuts them off from every owner above.
  enum class Candidate { owner, passThrough, reset };
  Case kind = Case::notKept;
  Candidate candidate = Candidate::owner;  // for `candidate`
  std::vector<std::string> texts;          // for the two text cases

  static MacOSComputerContentKind of(const MacOSComputerElementFacts& facts, bool hasTextOwner, bool hasActionableTextOwner);
  friend bool operator==(const MacOSComputerContentKind&, const MacOSComputerContentKind&) = default;
};

// What a walk carries from a parent to its children.
struct MacOSComputerTraversalContext {
  std::optional<std::int64_t> semanticParentIndex;
  std::optional<std::int64_t> textOwnerIndex;
  std::optional<std::int64_t> actionableTextOwnerIndex;
  friend bool operator==(const MacOSComputerTraversalContext&, const MacOSComputerTraversalContext&) = default;
};

struct MacOSComputerInspectTraversalState {
  static constexpr std::int64_t kMaximumVisitedNodes = 4096;

  std::set<std::uint32_t> relatedWindowIDs;
  std::int64_t visitedNodeCount = 0;
  std::vector<MacOSComputerElementCandidate> candidates;
  std::vector<std::int64_t> rootCandidateIndices;
  bool truncated = false;
  std::optional<ComputerSearchCoverageStopReason> coverageStopReason;
  std::chrono::steady_clock::time_point deadline;

  // Counts the element in when time and the element limit allow; otherwise marks coverage as stopped
  // (time first) and admits nothing more. Cancellation is the walk's to check before.
  bool admit(std::chrono::steady_clock::time_point now);

  struct Visit {
    MacOSComputerTraversalContext childContext;
    std::optional<std::int64_t> candidateIndex;
  };
  Visit visit(const MacOSComputerVisitedElement& element, const std::string& elementID,
              const MacOSComputerTraversalContext& context);
  void appendDescendantText(const std::vector<std::string>& texts, std::int64_t candidateIndex);
};

}  // namespace wayfern
