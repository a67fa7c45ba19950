#pragma once
// Where a claim about a window comes from and the grade its producer stamped on it. Reliability is
// never computed: each producer stamps a fixed grade, and the model carries it unchanged.
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// Raw values are the case names (`foundation::caseName`); `foundation::caseFromName` builds one only
// from an exact, case-sensitive match.
FOUNDATION_NAMED_ENUM(WindowEvidenceSource, accessibility, workspace, windowServer, pointerHitTest, pointerLocation,
                      displaySystem, systemNotification);

FOUNDATION_NAMED_ENUM(WindowEvidenceReliability, authoritative, corroborated, provisional);

struct WindowEvidence {
  foundation::Uuid id;  // fresh for every piece of evidence
  WindowEvidenceSource source = WindowEvidenceSource::accessibility;
  WindowEvidenceReliability reliability = WindowEvidenceReliability::authoritative;
  std::chrono::system_clock::time_point observedAt;

  // A fresh identifier, stamped now on the wall clock.
  static WindowEvidence fresh(WindowEvidenceSource source, WindowEvidenceReliability reliability,
                              std::chrono::system_clock::time_point observedAt);
  friend bool operator==(const WindowEvidence&, const WindowEvidence&) = default;
};

// The evidence of one observation: at most one evidence per source.
class WindowEvidenceBundle {
 public:
  // Two evidences of one source are a programming error and stop the process.
  explicit WindowEvidenceBundle(WindowEvidence primary, std::vector<WindowEvidence> supporting = {});

  const WindowEvidence& primary() const { return primary_; }
  const std::vector<WindowEvidence>& supporting() const { return supporting_; }
  // `primary` followed by `supporting`: what every rule means by an observation's evidence.
  std::vector<WindowEvidence> evidenceList() const;
  std::vector<WindowEvidenceSource> sources() const;

 private:
  WindowEvidence primary_;
  std::vector<WindowEvidence> supporting_;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::WindowEvidence> {
  std::size_t operator()(const wayfern::WindowEvidence& evidence) const noexcept;
};
