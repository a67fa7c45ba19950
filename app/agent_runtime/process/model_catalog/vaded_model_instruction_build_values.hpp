#pragma once
// What the application knows of the instruction catalog it was built with: the SHA-256 of the
// packaged file and the source commit and binary digest of the runtime the templates were taken
// from. A file that differs from these is not the packaged one and is refused.
#include <string>

namespace wayfern {

struct VadedModelInstructionBuildValues {
  std::string instructionCatalogSHA256;  // 64 lowercase hex digits
  std::string sourceCommit;              // 40 lowercase hex digits
  std::string sourceBinarySHA256;        // 64 lowercase hex digits

  // The values this build was configured with.
  static VadedModelInstructionBuildValues builtIn();

  friend bool operator==(const VadedModelInstructionBuildValues&,
                         const VadedModelInstructionBuildValues&) = default;
};

}  // namespace wayfern
