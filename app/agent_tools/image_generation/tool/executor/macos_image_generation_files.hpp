#pragma once
// MacOSImageGenerationFiles: one request's private temporary directory, "corvane-talvo-image-<UUID>"
// (mode 0700) in the executor's temporary directory, holding the reference copies, the multipart body
// and the captured answer. It goes with everything in it when the object goes. Blocking file work.
#include <expected>
#include <filesystem>
#include <memory>
#include <stop_token>

#include "app/agent_tools/image_generation/references/image_generation_reference_preparation.hpp"

namespace wayfern {

class MacOSImageGenerationFiles {
 public:
  // Checks the cancellation first; `preparationFailed` with the system error number when the directory
  // cannot be made (its parent is not created).
  static std::expected<std::unique_ptr<MacOSImageGenerationFiles>, ImageReferencePreparationFailure> create(
      const std::filesystem::path& parent, const std::stop_token& cancellation);

  // Removes the directory and all it holds; a failure is ignored.
  ~MacOSImageGenerationFiles();
  MacOSImageGenerationFiles(const MacOSImageGenerationFiles&) = delete;
  MacOSImageGenerationFiles& operator=(const MacOSImageGenerationFiles&) = delete;

  const std::filesystem::path& directory() const { return directory_; }
  std::filesystem::path multipartBody() const { return directory_ / "request.multipart"; }
  std::filesystem::path responseBody() const { return directory_ / "response.body"; }

 private:
  explicit MacOSImageGenerationFiles(std::filesystem::path directory) : directory_(std::move(directory)) {}
  std::filesystem::path directory_;
};

}  // namespace wayfern
