#include "app/agent_tools/image_generation/tool/executor/macos_image_generation_files.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "foundation/text/uuid.hpp"

namespace wayfern {

std::expected<std::unique_ptr<MacOSImageGenerationFiles>, ImageReferencePreparationFailure>
MacOSImageGenerationFiles::create(const std::filesystem::path& parent, const std::stop_token& cancellation) {
  if (cancellation.stop_requested()) return std::unexpected(PNGRecompressionCancelled{});
  auto directory = parent / ("corvane-talvo-image-" + foundation::Uuid::random().text());
  if (::mkdir(directory.c_str(), 0700) != 0) {
    return std::unexpected(ImageGenerationFailure::preparationFailed(errno));
  }
  return std::unique_ptr<MacOSImageGenerationFiles>(new MacOSImageGenerationFiles(std::move(directory)));
}

MacOSImageGenerationFiles::~MacOSImageGenerationFiles() {
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

}  // namespace wayfern
