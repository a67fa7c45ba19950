// copyReferenceSource: the verified copy of one authorised file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "app/agent_tools/image_generation/png_stream/create_exclusive_file.hpp"
#include "app/agent_tools/image_generation/references/image_generation_reference_preparation.hpp"
#include "foundation/files/write_all.hpp"

namespace wayfern {
namespace {

using CopyResult = std::expected<void, ImageReferencePreparationFailure>;

ImageReferencePreparationFailure identityChanged(const std::string& path) {
  return ImageGenerationFailure::referencedImage(ImageGenerationFailure::Case::referencedImageIdentityChanged, path);
}

bool sameTime(const timespec& first, const timespec& second) {
  return first.tv_sec == second.tv_sec && first.tv_nsec == second.tv_nsec;
}

// What a read of a regular file returns, or its errno.
std::expected<std::size_t, int> readSome(int descriptor, std::uint8_t* buffer, std::size_t length) {
  for (;;) {
    const ssize_t read = ::read(descriptor, buffer, length);
    if (read >= 0) return static_cast<std::size_t>(read);
    if (errno != EINTR) return std::unexpected(errno);
  }
}

// Copies exactly the authorised size, then proves nothing follows and nothing changed.
CopyResult copyVerified(int source, const struct stat& before, int copy,
                        const ImageGenerationReferencedFileAuthorization& authorization,
                        const std::stop_token& cancellation, const ReferenceCopyProgress& afterEachChunk) {
  std::vector<std::uint8_t> buffer(kReferenceCopyChunkBytes);
  std::int64_t remaining = authorization.byteCount;
  while (remaining > 0) {
    if (cancellation.stop_requested()) return std::unexpected(PNGRecompressionCancelled{});
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(kReferenceCopyChunkBytes, remaining));
    const auto read = readSome(source, buffer.data(), wanted);
    if (!read) return std::unexpected(PNGRecompressionFileError{read.error()});
    if (*read == 0) return std::unexpected(identityChanged(authorization.path));
    if (auto written = foundation::writeAll(copy, std::string_view(reinterpret_cast<const char*>(buffer.data()), *read));
        !written) {
      return std::unexpected(PNGRecompressionFileError{written.error()});
    }
    remaining -= static_cast<std::int64_t>(*read);
    if (afterEachChunk) afterEachChunk(authorization.byteCount - remaining);
  }
  if (cancellation.stop_requested()) return std::unexpected(PNGRecompressionCancelled{});
  const auto beyond = readSome(source, buffer.data(), 1);
  if (!beyond) return std::unexpected(PNGRecompressionFileError{beyond.error()});
  if (*beyond != 0) return std::unexpected(identityChanged(authorization.path));
  struct stat after {};
  if (::fstat(source, &after) != 0 || after.st_size != before.st_size || !sameTime(after.st_mtim, before.st_mtim) ||
      !sameTime(after.st_ctim, before.st_ctim)) {
    return std::unexpected(identityChanged(authorization.path));
  }
  return {};
}

}  // namespace

std::expected<std::filesystem::path, ImageReferencePreparationFailure> copyReferenceSource(
    const ImageGenerationReferencedFileAuthorization& authorization, std::size_t index,
    const std::filesystem::path& directory, const std::stop_token& cancellation,
    const ReferenceCopyProgress& afterEachChunk) {
  if (cancellation.stop_requested()) return std::unexpected(PNGRecompressionCancelled{});
  const foundation::UniqueDescriptor source(
      ::open(authorization.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!source.isOpen()) {
    return std::unexpected(
        ImageGenerationFailure::referencedImage(ImageGenerationFailure::Case::referencedImageUnavailable, authorization.path));
  }
  struct stat before {};
  if (::fstat(source.get(), &before) != 0 || !S_ISREG(before.st_mode) ||
      static_cast<std::uint64_t>(before.st_dev) != authorization.deviceID ||
      static_cast<std::uint64_t>(before.st_ino) != authorization.fileID ||
      static_cast<std::int64_t>(before.st_size) != authorization.byteCount) {
    return std::unexpected(identityChanged(authorization.path));
  }
  const auto copyPath = directory / ("source-" + std::to_string(index));
  auto copy = createExclusiveFile(copyPath, cancellation);
  if (!copy) return std::unexpected(copy.error());
  auto copied = copyVerified(source.get(), before, copy->get(), authorization, cancellation, afterEachChunk);
  if (copied && copy->close() != 0) copied = std::unexpected(PNGRecompressionFileError{errno});
  if (!copied) {
    std::error_code ignored;
    std::filesystem::remove(copyPath, ignored);
    return std::unexpected(copied.error());
  }
  return copyPath;
}

}  // namespace wayfern
