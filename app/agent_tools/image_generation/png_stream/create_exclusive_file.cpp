#include "app/agent_tools/image_generation/png_stream/create_exclusive_file.hpp"

#include <fcntl.h>

#include <cerrno>

namespace wayfern {

std::expected<foundation::UniqueDescriptor, PNGRecompressionFailure> createExclusiveFile(
    const std::filesystem::path& file, const std::stop_token& cancellation) {
  if (cancellation.stop_requested()) return std::unexpected(PNGRecompressionCancelled{});
  foundation::UniqueDescriptor created(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!created.isOpen()) return std::unexpected(ImageGenerationFailure::preparationFailed(errno));
  return created;
}

}  // namespace wayfern
