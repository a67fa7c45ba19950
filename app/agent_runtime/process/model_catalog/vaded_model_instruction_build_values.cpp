#include "app/agent_runtime/process/model_catalog/vaded_model_instruction_build_values.hpp"

// The build passes these when it configures the packaged instruction catalog.
#if !defined(CT_VADED_MODEL_INSTRUCTIONS_SHA256) || !defined(CT_VADED_RUNTIME_SOURCE_COMMIT) || \
    !defined(CT_VADED_RUNTIME_SOURCE_BINARY_SHA256)
#error "the build must define the packaged instruction catalog's digest, source commit and binary digest"
#endif

namespace wayfern {

VadedModelInstructionBuildValues VadedModelInstructionBuildValues::builtIn() {
  return {.instructionCatalogSHA256 = CT_VADED_MODEL_INSTRUCTIONS_SHA256,
          .sourceCommit = CT_VADED_RUNTIME_SOURCE_COMMIT,
          .sourceBinarySHA256 = CT_VADED_RUNTIME_SOURCE_BINARY_SHA256};
}

}  // namespace wayfern
