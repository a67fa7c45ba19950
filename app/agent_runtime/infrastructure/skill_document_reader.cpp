#include "app/agent_runtime/infrastructure/skill_document_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {

namespace {

bool systemIsReadable(const std::filesystem::path& path) { return ::access(path.c_str(), R_OK) == 0; }

std::expected<std::string, int> systemReadAll(const std::filesystem::path& path) {
  foundation::UniqueDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.isOpen()) return std::unexpected(errno);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count == 0) return bytes;
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace

SkillDocumentReader SkillDocumentReader::system() { return {systemIsReadable, systemReadAll}; }

}  // namespace wayfern
