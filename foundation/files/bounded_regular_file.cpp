#include "foundation/files/bounded_regular_file.hpp"

namespace foundation {

std::expected<std::vector<std::uint8_t>, FileReadFailure> readBoundedRegularFile(const std::filesystem::path& path,
                                                                                 std::size_t maximumBytes) {
  auto contents = readRegularFile(path, maximumBytes, SymbolicLinks::refuse);
  if (!contents) return std::unexpected(std::move(contents.error()));
  return std::vector<std::uint8_t>(contents->bytes.begin(), contents->bytes.end());
}

}  // namespace foundation
