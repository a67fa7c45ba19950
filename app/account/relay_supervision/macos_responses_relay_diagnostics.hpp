#pragma once
// Reads the relay's diagnostic lines from its standard error: cuts the bytes into lines, keeps only the
// lines that begin with the diagnostic marker, decodes each as a record and hands every outcome to the
// handler as evidence: an accepted record, or a failure of the channel itself. Other output is skipped
// from its first byte that differs from the marker, without being kept.
//
// Readability steps (from the supervisor's watch of the pipe) and the final drain (when the relay has
// ended) take the reader's lock, so they never overlap; the handler runs under it, on their thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/account/relay_supervision/responses_relay_diagnostic_evidence.hpp"

namespace wayfern {

inline constexpr std::string_view kResponsesRelayDiagnosticMarker = "corvane-talvo-relay-diagnostic: ";

class MacOSResponsesRelayDiagnostics {
 public:
  using Handler = std::function<void(const ResponsesRelayDiagnosticEvidence&)>;

  // Puts the descriptor in non-blocking mode; when that fails, emits readFailed and gives no reader.
  static std::shared_ptr<MacOSResponsesRelayDiagnostics> attach(int descriptor, Handler emit);
  explicit MacOSResponsesRelayDiagnostics(Handler emit) : emit_(std::move(emit)) {}

  // Reads what is there (32 reads of 8,192 bytes at most). Whether the channel has ended, after which
  // the caller stops watching the descriptor.
  bool readabilityStep(int descriptor);
  // Once the relay has ended: one more drain, then the channel ends; what the pipe still holds after
  // 32 reads is left unread.
  void finalDrain(int descriptor);

 private:
  bool drain(int descriptor);
  void append(std::string_view bytes);
  void handleLine(std::string_view line);
  void finish();
  void emitFailure(ResponsesRelayDiagnosticChannelFailure failure);

  std::mutex mutex_;
  Handler emit_;
  std::string buffer_;
  bool discarding_ = false;
  bool finished_ = false;
};

}  // namespace wayfern
