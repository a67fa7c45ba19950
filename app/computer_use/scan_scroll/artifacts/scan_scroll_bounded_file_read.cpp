#include "app/computer_use/scan_scroll/artifacts/scan_scroll_bounded_file_read.hpp"

#include <cerrno>
#include <utility>

#include "foundation/files/bounded_regular_file.hpp"

namespace wayfern {

std::expected<std::vector<std::uint8_t>, ScanScrollBoundedReadFailure> scanScrollReadBoundedFile(
    const std::filesystem::path& file, std::size_t maximumBytes) {
  using Kind = ScanScrollBoundedReadFailure::Kind;
  auto contents = foundation::readBoundedRegularFile(file, maximumBytes);
  if (!contents) {
    const auto& failure = contents.error();
    using ReadKind = foundation::FileReadFailure::Kind;
    const bool unavailable = failure.kind == ReadKind::notRegularFile || failure.kind == ReadKind::tooLarge ||
                             (failure.kind == ReadKind::openFailed && failure.errorNumber == ELOOP);
    return std::unexpected(ScanScrollBoundedReadFailure{unavailable ? Kind::sourceUnavailable : Kind::fileSystem,
                                                        failure.errorNumber, failure.describe()});
  }
  if (contents->empty()) {
    return std::unexpected(ScanScrollBoundedReadFailure{Kind::sourceUnavailable, 0, "\"" + file.string() + "\" is empty"});
  }
  return std::move(*contents);
}

}  // namespace wayfern
