#include "foundation/concurrency/bounded_stream.hpp"

namespace foundation {

StreamBuffering StreamBuffering::newest(std::size_t count) {
  if (count == 0) contractViolation("StreamBuffering::newest needs room for at least one value");
  return StreamBuffering(count);
}

}  // namespace foundation
