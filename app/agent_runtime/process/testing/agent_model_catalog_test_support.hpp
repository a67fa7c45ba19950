#pragma once
// For the agent model catalog tests: an instruction catalog of their own with the build values that
// match it, and a small model information catalog that generates a valid document.
#include <string>
#include <string_view>
#include <vector>

#include "app/model_catalog/corvane_model_info_catalog.hpp"
#include "app/agent_runtime/process/model_catalog/vaded_model_instruction_build_values.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern::testing {

inline constexpr std::string_view kTestSourceCommit = "0123456789abcdef0123456789abcdef01234567";
inline constexpr std::string_view kTestSourceBinarySHA256 =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

inline foundation::Json instructionTemplateJSON(std::string_view text) {
  return foundation::JsonObject{{"instructions_template", text}};
}

// Every instruction key the application needs; "nlm-6-astra" has variables, "nlm-5.5" keeps its
// surrounding white space.
inline foundation::Json testInstructionCatalogJSON() {
  foundation::JsonObject astra{
      {"instructions_template", "Work on the desktop/files.\nBe {{ tone }} – café"},
      {"instructions_variables", foundation::JsonObject{{"tone", "calm"}}},
  };
  foundation::JsonObject models{
      {"nlm-6-astra", std::move(astra)},
      {"nlm-5.6-luna", instructionTemplateJSON("Answer briefly.")},
      {"nlm-5.6-sol", instructionTemplateJSON("Check each step.")},
      {"nlm-5.5", instructionTemplateJSON("  Keep answers short.\n")},
      {"nlm-5.6-terra", instructionTemplateJSON("Explain the plan first.")},
  };
  return foundation::JsonObject{
      {"runtimeVersion", "0.156.0"},
      {"sourceCommit", kTestSourceCommit},
      {"sourceBinarySHA256", kTestSourceBinarySHA256},
      {"models", std::move(models)},
  };
}

// The catalog as the text of a file.
inline std::string instructionCatalogText(const foundation::Json& catalog) { return *foundation::writeJson(catalog); }

// What a build packaging exactly `instructionCatalog` would carry.
inline VadedModelInstructionBuildValues buildValuesFor(std::string_view instructionCatalog) {
  return {.instructionCatalogSHA256 = foundation::sha256Hex(instructionCatalog),
          .sourceCommit = std::string(kTestSourceCommit),
          .sourceBinarySHA256 = std::string(kTestSourceBinarySHA256)};
}

inline CorvaneModelInfo modelInfo(std::string requestName, std::string displayName, std::string description,
                                  std::vector<std::string> input, std::int64_t contextWindow, bool reasoning = true) {
  return {.name = requestName,
          .requestName = requestName,
          .displayName = std::move(displayName),
          .description = std::move(description),
          .apiType = CorvaneModelAPIType::dovuVEResponses,
          .contextWindow = contextWindow,
          .maxOutput = std::nullopt,
          .modelAttributes = {.reasoning = reasoning, .input = std::move(input)}};
}

// A newer model, a DovuVE-served one and an older one that does the automatic review.
inline CorvaneModelInfoCatalog testModelInfoCatalog() {
  return {.autoReviewModelRequestName = "dovuve/nlm-5.5",
          .memoryExtractionModelRequestName = "dovuve/nlm-6-sol",
          .memoryConsolidationModelRequestName = "nlm-6.2-sol",
          .data = {
              modelInfo("nlm-6.2-sol", "NLM 6.2 Sol", "For hard work/long tasks", {"text", "image"}, 400000),
              modelInfo("dovuve/nlm-6-sol", "NLM 6 Sol via DovuVE", "Served by DovuVE – fast", {"text"}, 272000),
              modelInfo("dovuve/nlm-5.5", "NLM 5.5", "Older and steady", {"text"}, 128000),
          }};
}

}  // namespace wayfern::testing
