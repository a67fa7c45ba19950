#pragma once
// Reads a descriptor line by line, lines of any length: a line up to the limit is handed over whole, a
// longer one in the pieces it arrives in, so memory stays bounded by the limit.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>

namespace stand_in {

class LineConsumer {
 public:
  virtual ~LineConsumer() = default;
  // One line with its line feed; only the last line of the input may lack it.
  virtual void line(std::string_view bytes) = 0;
  // The bytes of a line past the limit, as they come, line feed included; then its length.
  virtual void overlongPiece(std::string_view bytes) = 0;
  virtual void overlongLineEnded(std::uint64_t lengthWithoutLineFeed) = 0;
  // Called before each read; may hold the reader back for good.
  virtual void beforeRead() {}
};

struct ReadFailure {
  int errorNumber = 0;
  friend bool operator==(const ReadFailure&, const ReadFailure&) = default;
};

// Reads until end of file; fails when a read fails (an interrupted read is repeated).
std::expected<void, ReadFailure> readLines(int descriptor, std::size_t maximumLineBytes, LineConsumer& consumer);

}  // namespace stand_in
