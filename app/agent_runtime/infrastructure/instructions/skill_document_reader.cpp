#include "app/agent_runtime/infrastructure/instructions/skill_document_reader.hpp"

#include <unistd.h>

#include <cstddef>

namespace wayfern {

namespace {

constexpr std::size_t kLargestSkillDocument = 1 << 20;

bool systemIsReadable(const std::filesystem::path& path) { return ::access(path.c_str(), R_OK) == 0; }

}  // namespace

SkillDocumentReader SkillDocumentReader::system() {
  return {systemIsReadable,
          [](const std::filesystem::path& path) { return foundation::readRegularFile(path, kLargestSkillDocument); }};
}

}  // namespace wayfern
