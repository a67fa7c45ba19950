#pragma once
// Writing a whole buffer to a descriptor with blocking writes.
#include <expected>
#include <string_view>

namespace foundation {

// Continues after partial writes and repeats interrupted ones. Fails with the system error number of
// a failed write, or EIO when a write makes no progress (a descriptor that accepts nothing without an
// error would otherwise spin for ever).
std::expected<void, int> writeAll(int descriptor, std::string_view bytes);

}  // namespace foundation
