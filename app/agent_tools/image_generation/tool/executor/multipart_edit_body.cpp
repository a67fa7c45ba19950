#include "app/agent_tools/image_generation/tool/executor/multipart_edit_body.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/agent_tools/image_generation/png_stream/create_exclusive_file.hpp"
#include "foundation/files/write_all.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kCRLF = "\r\n";

using BodyWrite = std::expected<void, ImageReferencePreparationFailure>;

BodyWrite written(int descriptor, std::string_view bytes) {
  if (auto done = foundation::writeAll(descriptor, bytes); !done) return std::unexpected(PNGRecompressionFileError{done.error()});
  return {};
}

// The file's bytes appended in chunks, the cancellation checked before each.
BodyWrite copied(int descriptor, const std::filesystem::path& file, const std::stop_token& cancellation) {
  const foundation::UniqueDescriptor source(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!source.isOpen()) return std::unexpected(PNGRecompressionFileError{errno});
  std::vector<char> chunk(kReferenceCopyChunkBytes);
  while (true) {
    if (cancellation.stop_requested()) return std::unexpected(PNGRecompressionCancelled{});
    const auto count = ::read(source.get(), chunk.data(), chunk.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::unexpected(PNGRecompressionFileError{errno});
    if (count == 0) return {};
    if (auto done = written(descriptor, std::string_view(chunk.data(), static_cast<std::size_t>(count))); !done) return done;
  }
}

BodyWrite writeParts(int descriptor, std::string_view boundary,
                     const std::vector<MacOSImageGenerationPreparedReference>& references, std::string_view prompt,
                     const std::stop_token& cancellation) {
  const std::string delimiter = "--" + std::string(boundary) + std::string(kCRLF);
  for (std::size_t index = 0; index < references.size(); ++index) {
    if (cancellation.stop_requested()) return std::unexpected(PNGRecompressionCancelled{});
    const auto& reference = references[index];
    const std::string head = delimiter + "Content-Disposition: form-data; name=\"image[]\"; filename=\"reference-" +
                             std::to_string(index + 1) + "." + reference.info.extensionName + "\"" + std::string(kCRLF) +
                             "Content-Type: " + reference.info.mimeType + std::string(kCRLF) + std::string(kCRLF);
    if (auto done = written(descriptor, head); !done) return done;
    if (auto done = copied(descriptor, reference.file, cancellation); !done) return done;
    if (auto done = written(descriptor, kCRLF); !done) return done;
  }
  const std::string end = delimiter + "Content-Disposition: form-data; name=\"prompt\"" + std::string(kCRLF) +
                          std::string(kCRLF) + std::string(prompt) + std::string(kCRLF) + "--" + std::string(boundary) +
                          "--" + std::string(kCRLF);
  return written(descriptor, end);
}

}  // namespace

std::expected<void, ImageReferencePreparationFailure> writeMultipartBody(
    const std::filesystem::path& bodyFile, std::string_view boundary,
    const std::vector<MacOSImageGenerationPreparedReference>& references, std::string_view prompt,
    const std::stop_token& cancellation) {
  if (cancellation.stop_requested()) return std::unexpected(PNGRecompressionCancelled{});
  auto body = createExclusiveFile(bodyFile, cancellation);
  if (!body) return std::unexpected(std::move(body.error()));
  if (auto done = writeParts(body->get(), boundary, references, prompt, cancellation); !done) return done;
  if (body->close() != 0) return std::unexpected(PNGRecompressionFileError{errno});
  return {};
}

}  // namespace wayfern
