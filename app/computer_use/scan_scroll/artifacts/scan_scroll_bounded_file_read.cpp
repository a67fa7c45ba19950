#include "app/computer_use/scan_scroll/artifacts/scan_scroll_bounded_file_read.hpp"

#include <cerrno>

#include "foundation/files/bounded_file_read.hpp"

namespace wayfern {

std::expected<std::vector<std::uint8_t>, ScanScrollBoundedReadFailure> scanScrollReadBoundedFile(
    const std::filesystem::path& file, std::size_t maximumBytes) {
  using Kind = ScanScrollBoundedReadFailure::Kind;
  // The one whole-file reader: opened without following a link and without blocking, checked on its descriptor.
  auto contents = foundation::readRegularFile(file, maximumBytes, foundation::SymbolicLinks::refuse);
  if (!contents) {
    const auto& failure = contents.error();
    using ReadKind = foundation::FileReadFailure::Kind;
    const bool unavailable = failure.kind == ReadKind::notRegularFile || failure.kind == ReadKind::tooLarge ||
                             (failure.kind == ReadKind::openFailed && failure.errorNumber == ELOOP);
    return std::unexpected(ScanScrollBoundedReadFailure{unavailable ? Kind::sourceUnavailable : Kind::fileSystem,
                                                        failure.errorNumber, failure.describe()});
  }
  if (contents->bytes.empty()) {
    return std::unexpected(ScanScrollBoundedReadFailure{Kind::sourceUnavailable, 0, "\"" + file.string() + "\" is empty"});
  }
  return std::vector<std::uint8_t>(contents->bytes.begin(), contents->bytes.end());
}

}  // namespace wayfern
