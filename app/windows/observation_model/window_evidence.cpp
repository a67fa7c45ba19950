#include "app/windows/observation_model/window_evidence.hpp"

#include <bitset>
#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

WindowEvidence WindowEvidence::fresh(WindowEvidenceSource source, WindowEvidenceReliability reliability,
                                     std::chrono::system_clock::time_point observedAt) {
  return {foundation::Uuid::random(), source, reliability, observedAt};
}

WindowEvidenceBundle::WindowEvidenceBundle(WindowEvidence primary, std::vector<WindowEvidence> supporting)
    : primary_(std::move(primary)), supporting_(std::move(supporting)) {
  std::bitset<foundation::caseCount<WindowEvidenceSource>> seen;
  for (const WindowEvidenceSource source : sources()) {
    const auto index = static_cast<std::size_t>(source);
    if (seen.test(index)) {
      foundation::contractViolation("a window evidence bundle holds two evidences of one source");
    }
    seen.set(index);
  }
}

std::vector<WindowEvidence> WindowEvidenceBundle::evidenceList() const {
  std::vector<WindowEvidence> list{primary_};
  list.insert(list.end(), supporting_.begin(), supporting_.end());
  return list;
}

std::vector<WindowEvidenceSource> WindowEvidenceBundle::sources() const {
  std::vector<WindowEvidenceSource> list{primary_.source};
  for (const WindowEvidence& evidence : supporting_) list.push_back(evidence.source);
  return list;
}

}  // namespace wayfern

std::size_t std::hash<wayfern::WindowEvidence>::operator()(const wayfern::WindowEvidence& evidence) const noexcept {
  std::size_t seed = std::hash<foundation::Uuid>{}(evidence.id);
  const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  mix(static_cast<std::size_t>(evidence.source));
  mix(static_cast<std::size_t>(evidence.reliability));
  mix(std::hash<std::chrono::system_clock::rep>{}(evidence.observedAt.time_since_epoch().count()));
  return seed;
}
