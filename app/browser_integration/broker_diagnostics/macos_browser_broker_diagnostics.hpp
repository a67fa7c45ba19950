#pragma once
// Reads the connection broker's standard error, newline-delimited JSON objects each naming a "code", and
// hands each line on as compact JSON text with an alert flag. Whatever the broker writes, the reader holds
// at most one line of `kMaximumLineBytes`, passes on only the broker's known codes and the members of a
// fixed allow-list down to depth 15, and turns a line that is too long, cut off at the end or not a known
// diagnostic into an event of its own:
//   {"code":"browser.diagnosticLineTooLarge","truncated":true}
//   {"code":"browser.diagnosticLineIncomplete","truncated":true}
//   {"code":"browser.diagnosticLineUnrecognized"}
// One reader serves one broker process. The pipe's readability callback and the supervisor's drain may run
// on different threads; both take the reader's lock, so events reach `emit` one at a time and in stream
// order while that lock is held: `emit` must not call back into the reader.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace wayfern {

class MacOSBrowserBrokerDiagnostics : public std::enable_shared_from_this<MacOSBrowserBrokerDiagnostics> {
 public:
  using Emit = std::function<void(std::string_view text, bool alert)>;

  static constexpr std::size_t kMaximumLineBytes = 65'536;

  explicit MacOSBrowserBrokerDiagnostics(Emit emit, std::size_t maximumLineBytes = kMaximumLineBytes);

  // The readability callback of the pipe's read end: reads what is available now; end of file finishes.
  void readAvailable(int descriptor);
  // The supervisor's drain once the callback is removed: unless finished, reads to end of file and finishes.
  void drain(int descriptor);

  // For a caller that feeds bytes itself; both take the lock. Bytes after `finish` are ignored.
  void append(std::span<const char> bytes);
  void finish();

  bool finished() const;

 private:
  void appendLocked(std::span<const char> bytes);
  void finishLocked();
  void emitLine(std::string_view line);
  // False at end of file or a read error (both end the stream).
  bool readOnceLocked(int descriptor);

  mutable std::mutex lock_;
  std::string buffer_;
  bool discarding_ = false;
  bool finished_ = false;
  const Emit emit_;
  const std::size_t maximumLineBytes_;
};

}  // namespace wayfern
