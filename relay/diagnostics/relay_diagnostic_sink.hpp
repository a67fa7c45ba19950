#pragma once
// Writes diagnostic records as lines on a descriptor (the relay's standard error) from a thread of its
// own: submitting never waits; with 64 records queued a record is counted as dropped, and the count is
// reported by the next overflow record that can be written.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "foundation/concurrency/checked_condition_variable.hpp"
#include "relay/diagnostics/relay_request_diagnostic.hpp"

namespace relay {

inline constexpr std::string_view kDiagnosticLinePrefix = "corvane-talvo-relay-diagnostic: ";

class RelayDiagnosticSink {
 public:
  explicit RelayDiagnosticSink(int descriptor);
  ~RelayDiagnosticSink();
  RelayDiagnosticSink(const RelayDiagnosticSink&) = delete;
  RelayDiagnosticSink& operator=(const RelayDiagnosticSink&) = delete;

  void submit(RelayRequestDiagnostic record);

 private:
  bool write(const RelayRequestDiagnostic& record);
  void run();

  int descriptor_;
  std::mutex mutex_;
  foundation::CheckedConditionVariable queued_;
  std::deque<RelayRequestDiagnostic> queue_;
  bool stopping_ = false;
  std::atomic<std::uint64_t> dropped_{0};
  std::thread writer_;
};

}  // namespace relay
