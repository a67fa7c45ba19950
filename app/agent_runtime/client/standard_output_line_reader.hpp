#pragma once
// Reads the app-server's standard output one line at a time for the client's reader thread. Reads take
// up to 65,536 bytes, and the search for a line feed resumes where the previous one stopped, so a long
// line is scanned once. A line longer than the limit fails as soon as the buffer holds more than the
// limit without a line feed. Between reads it waits with poll() on the pipe and on a wake-up
// descriptor, so the client can stop it without closing the pipe under it.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "app/agent_runtime/client/vaded_client_failure.hpp"

namespace wayfern {

class StandardOutputLineReader {
 public:
  static constexpr std::size_t readChunkByteCount = 65'536;

  // `maximumLineByteCount` must be at least 1: a smaller one is a programming error and aborts.
  StandardOutputLineReader(int outputDescriptor, int wakeDescriptor, std::int64_t maximumLineByteCount);

  // The next line without its line feed (a carriage return before it stays); the view is valid until the
  // next call. Fails with protocolFailure(lineByteLimitExceeded), disconnected(standardOutputReadFailed)
  // or disconnected(standardOutputClosed) (a partial last line is dropped); fails with nullopt once the
  // wake-up descriptor is readable.
  std::expected<std::string_view, std::optional<VadedClientFailure>> readStandardOutputLine();

 private:
  // Waits for the pipe or the wake-up, then appends one read to the buffer.
  std::expected<void, std::optional<VadedClientFailure>> readMore();
  void makeRoomForOneRead();

  int outputDescriptor_;
  int wakeDescriptor_;
  std::size_t maximumLineByteCount_;
  // Unconsumed bytes are [lineStart_, end_); no line feed lies in [lineStart_, scanOffset_).
  std::vector<char> buffer_;
  std::size_t lineStart_ = 0;
  std::size_t scanOffset_ = 0;
  std::size_t end_ = 0;
};

}  // namespace wayfern
