#include "app/agent_tools/image_generation/tool/executor/generated_image_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/write_all.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

std::error_code writeError(int number) { return {number, std::generic_category()}; }

// Closed before the link, so that a close that reports a lost write leaves no file at the target.
std::expected<void, std::error_code> writeCloseAndLink(foundation::UniqueDescriptor file,
                                                       const std::filesystem::path& temporary,
                                                       const std::filesystem::path& target,
                                                       std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto done = foundation::writeAll(file.get(), text); !done) return std::unexpected(writeError(done.error()));
  if (::fsync(file.get()) != 0) return std::unexpected(writeError(errno));
  if (file.close() != 0) return std::unexpected(writeError(errno));
  if (::link(temporary.c_str(), target.c_str()) != 0) return std::unexpected(writeError(errno));
  return {};
}

}  // namespace

std::expected<void, std::error_code> writeFileExclusively(const std::filesystem::path& target,
                                                          std::span<const std::uint8_t> bytes) {
  const auto temporary = target.parent_path() / (".corvane-talvo-image-" + foundation::Uuid::random().text());
  foundation::UniqueDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.isOpen()) return std::unexpected(writeError(errno));
  auto linked = writeCloseAndLink(std::move(file), temporary, target, bytes);
  ::unlink(temporary.c_str());
  return linked;
}

std::expected<std::filesystem::path, std::error_code> writeGeneratedImage(const std::filesystem::path& outputDirectory,
                                                                          std::span<const std::uint8_t> bytes) {
  std::error_code failure;
  std::filesystem::create_directories(outputDirectory, failure);
  if (failure) return std::unexpected(failure);
  auto target = outputDirectory / ("imagegen-" + foundation::Uuid::random().lowercaseText() + ".png");
  if (auto written = writeFileExclusively(target, bytes); !written) return std::unexpected(written.error());
  return target;
}

}  // namespace wayfern
