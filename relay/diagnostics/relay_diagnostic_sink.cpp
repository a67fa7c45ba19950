#include "relay/diagnostics/relay_diagnostic_sink.hpp"

#include <string>

#include "foundation/files/write_all.hpp"

namespace relay {
namespace {

constexpr std::size_t kDiagnosticQueueLimit = 64;
constexpr std::size_t kDiagnosticJsonLimit = 16384;

}  // namespace

RelayDiagnosticSink::RelayDiagnosticSink(int descriptor) : descriptor_(descriptor), writer_([this] { run(); }) {}

RelayDiagnosticSink::~RelayDiagnosticSink() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_one();
  writer_.join();
}

void RelayDiagnosticSink::submit(RelayRequestDiagnostic record) {
  {
    const std::lock_guard lock(mutex_);
    if (queue_.size() >= kDiagnosticQueueLimit) {
      dropped_.fetch_add(1);
      return;
    }
    queue_.push_back(std::move(record));
  }
  queued_.notify_one();
}

bool RelayDiagnosticSink::write(const RelayRequestDiagnostic& record) {
  const std::string json = encodeRelayRequestDiagnostic(record);
  if (json.size() > kDiagnosticJsonLimit ||
      !foundation::writeAll(descriptor_, std::string(kDiagnosticLinePrefix) + json + "\n")) {
    dropped_.fetch_add(1);
    return false;
  }
  return true;
}

void RelayDiagnosticSink::run() {
  for (;;) {
    RelayRequestDiagnostic record;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      record = std::move(queue_.front());
      queue_.pop_front();
    }
    write(record);
    if (const std::uint64_t dropped = dropped_.exchange(0); dropped != 0) {
      RelayRequestDiagnostic overflow;
      overflow.kind = "overflow";
      overflow.occurredAt = diagnosticTimestamp();
      overflow.droppedRecords = dropped;
      // A failed overflow write puts the count back (with the one the failure itself added).
      if (!write(overflow)) dropped_.fetch_add(dropped);
    }
  }
}

}  // namespace relay
