#pragma once
// Why the agent model catalog for the runtime could not be generated. Generation reports only the
// first problem; the writer turns every one of them into its catalogInvalid, so these cases stay
// inside generation and its tests.
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(VadedCorvaneAgentModelCatalogFailure,
  modelsEmpty,
  duplicateSlug,
  autoReviewModelNotFound,
  reasoningLevelsInvalid,
  modelInstructionsMissing
);

// The case name, e.g. "duplicateSlug".
std::string_view caseName(VadedCorvaneAgentModelCatalogFailure failure);

}  // namespace wayfern
