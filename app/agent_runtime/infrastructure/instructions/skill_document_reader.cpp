#include "app/agent_runtime/infrastructure/instructions/skill_document_reader.hpp"

#include <unistd.h>


#include "foundation/files/read_all.hpp"

namespace wayfern {

namespace {

bool systemIsReadable(const std::filesystem::path& path) { return ::access(path.c_str(), R_OK) == 0; }

}  // namespace

SkillDocumentReader SkillDocumentReader::system() { return {systemIsReadable, foundation::readWholeFile}; }

}  // namespace wayfern
