#pragma once
// Lines of the control channel from a descriptor: a line ends at a line feed (a carriage return before
// it is dropped) and may be at most 65,536 bytes with its line feed; the buffer starts at 4,096 bytes
// and grows to that size. A last line without a line feed counts as a line.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "libs/relay_control/relay_control_protocol.hpp"

namespace relay {

inline constexpr std::size_t kControlLineLimit = relay_control::kLineLimit;

class ControlLineReader {
 public:
  // A readable `stopDescriptor` (when not -1) ends the input early.
  explicit ControlLineReader(int descriptor, int stopDescriptor = -1);

  // The next line, nothing at the end of the input, or the failure that ends the channel.
  std::expected<std::optional<std::string>, std::string> next();

 private:
  int descriptor_;
  int stopDescriptor_;
  std::string buffer_;
  std::size_t start_ = 0;  // first unconsumed byte
  std::size_t end_ = 0;    // one past the last byte read
  bool endOfInput_ = false;
};

}  // namespace relay
