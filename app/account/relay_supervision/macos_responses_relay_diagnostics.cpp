#include "app/account/relay_supervision/macos_responses_relay_diagnostics.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace wayfern {
namespace {

using ChannelFailure = ResponsesRelayDiagnosticChannelFailure;

constexpr std::size_t kDiagnosticLineLimit = 20'480;
constexpr std::size_t kDiagnosticReadBytes = 8'192;
constexpr int kDiagnosticReadsPerDrain = 32;
constexpr std::int64_t kDiagnosticSchemaVersion = 1;

}  // namespace

std::shared_ptr<MacOSResponsesRelayDiagnostics> MacOSResponsesRelayDiagnostics::attach(int descriptor, Handler emit) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
    ChannelFailure failure = ChannelFailure::of(ChannelFailure::Case::readFailed);
    failure.systemCode = errno;
    if (emit) emit({failure});
    return nullptr;
  }
  return std::make_shared<MacOSResponsesRelayDiagnostics>(std::move(emit));
}

bool MacOSResponsesRelayDiagnostics::readabilityStep(int descriptor) {
  std::lock_guard lock(mutex_);
  if (!finished_) (void)drain(descriptor);
  return finished_;
}

void MacOSResponsesRelayDiagnostics::finalDrain(int descriptor) {
  std::lock_guard lock(mutex_);
  if (!finished_ && drain(descriptor)) emitFailure(ChannelFailure::of(ChannelFailure::Case::drainLimitReached));
  finish();
}

bool MacOSResponsesRelayDiagnostics::drain(int descriptor) {
  std::array<char, kDiagnosticReadBytes> area{};
  for (int attempt = 0; attempt < kDiagnosticReadsPerDrain; ++attempt) {
    const ssize_t count = ::read(descriptor, area.data(), area.size());
    if (count > 0) {
      append(std::string_view(area.data(), static_cast<std::size_t>(count)));
      continue;
    }
    if (count == 0) {
      finish();
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
    ChannelFailure failure = ChannelFailure::of(ChannelFailure::Case::readFailed);
    failure.systemCode = errno;
    emitFailure(failure);
    finish();
    return false;
  }
  return true;
}

void MacOSResponsesRelayDiagnostics::append(std::string_view bytes) {
  for (const char byte : bytes) {
    if (byte == '\n') {
      if (!discarding_ && !buffer_.empty()) handleLine(buffer_);
      buffer_.clear();
      discarding_ = false;
      continue;
    }
    if (discarding_) continue;
    if (buffer_.size() >= kDiagnosticLineLimit) {
      buffer_.clear();
      discarding_ = true;
      emitFailure(ChannelFailure::of(ChannelFailure::Case::oversizedRecord));
      continue;
    }
    buffer_.push_back(byte);
    // Output that is not a diagnostic line is recognised at its first differing byte and skipped.
    if (buffer_.size() <= kResponsesRelayDiagnosticMarker.size() &&
        buffer_.back() != kResponsesRelayDiagnosticMarker[buffer_.size() - 1]) {
      buffer_.clear();
      discarding_ = true;
    }
  }
}

void MacOSResponsesRelayDiagnostics::handleLine(std::string_view line) {
  if (!line.starts_with(kResponsesRelayDiagnosticMarker)) return;
  const auto record = decodeResponsesRelayDiagnostic(line.substr(kResponsesRelayDiagnosticMarker.size()));
  if (!record) return emitFailure(ChannelFailure::of(ChannelFailure::Case::invalidRecord));
  if (record->schemaVersion != kDiagnosticSchemaVersion) {
    ChannelFailure failure = ChannelFailure::of(ChannelFailure::Case::unsupportedSchemaVersion);
    failure.schemaVersion = record->schemaVersion;
    return emitFailure(failure);
  }
  if (!isValid(*record)) return emitFailure(ChannelFailure::of(ChannelFailure::Case::invalidRecord));
  if (emit_) emit_({*record});
}

void MacOSResponsesRelayDiagnostics::finish() {
  if (finished_) return;
  finished_ = true;
  if (!buffer_.empty()) emitFailure(ChannelFailure::of(ChannelFailure::Case::incompleteRecord));
  buffer_.clear();
}

void MacOSResponsesRelayDiagnostics::emitFailure(ResponsesRelayDiagnosticChannelFailure failure) {
  if (emit_) emit_({failure});
}

}  // namespace wayfern
