#include "app/windows/window_server_source/window_server_records.hpp"

namespace wayfern {

WindowEvidence windowServerEvidence(std::chrono::system_clock::time_point observedAt) {
  return WindowEvidence::fresh(WindowEvidenceSource::windowServer, WindowEvidenceReliability::provisional, observedAt);
}

}  // namespace wayfern
