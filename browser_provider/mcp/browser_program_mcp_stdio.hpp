#pragma once
// The byte-level transport of the MCP server: newline-delimited messages read from one descriptor and
// written to another. It knows nothing of JSON-RPC; it turns the input into complete lines, offers a
// blocking read of the next line and a read of the lines that have arrived that never blocks, and writes
// one JSON value per line, within its byte limits.
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

inline constexpr std::size_t kMCPReadChunkBytes = 65'536;
// Pending input: the unfinished line after a chunk was appended.
inline constexpr std::size_t kMaximumMCPPendingInputBytes = 1'048'576;
// One outgoing message before its line feed.
inline constexpr std::size_t kMaximumMCPOutgoingMessageBytes = 25'165'824;

class BrowserProgramMCPStdio {
 public:
  // Makes the input descriptor non-blocking (writes stay blocking). Neither descriptor is ever closed here.
  static std::expected<std::unique_ptr<BrowserProgramMCPStdio>, BrowserProgramFailure> make(int inputDescriptor,
                                                                                           int outputDescriptor);

  // Blocks, without a time-out, until a complete line is there; nothing once the input has ended and
  // every line was handed out. Lines are never empty and hold no line feed; a final carriage return
  // before the line feed is dropped.
  std::expected<std::optional<std::string>, BrowserProgramFailure> readLine();
  // Reads what the descriptor has now and hands out every line not yet handed out, possibly none.
  std::expected<std::vector<std::string>, BrowserProgramFailure> readAvailableLines();
  // Encodes the message canonically and writes it with one line feed; nothing is written when the
  // encoding is over the limit. A line cut by a failed write is not rolled back.
  std::expected<void, BrowserProgramFailure> send(const BrowserProgramJSONValue& message);

  bool reachedEndOfFile() const { return reachedEndOfFile_; }

 private:
  BrowserProgramMCPStdio(int inputDescriptor, int outputDescriptor)
      : inputDescriptor_(inputDescriptor), outputDescriptor_(outputDescriptor) {}

  // The bytes over the limit stay, so every later read refuses them again.
  bool pendingInputOverLimit() const { return buffer_.size() > kMaximumMCPPendingInputBytes; }
  // Reads until the descriptor has nothing more for now or the input ends.
  std::expected<void, BrowserProgramFailure> fill();
  void splitLines();
  void compactLines();

  int inputDescriptor_;
  int outputDescriptor_;
  std::string buffer_;
  std::vector<std::string> lines_;
  std::size_t lineOffset_ = 0;
  bool reachedEndOfFile_ = false;
};

}  // namespace browser_provider
