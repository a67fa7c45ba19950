#pragma once
// Keeping a complete answer the executor could not turn into an image: the captured body copied into
// a new private folder of the evidence directory, and the object that tells the model where to read it
// instead of generating again. Blocking file work.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/agent_tools/image_generation/tool/image_generation_executing.hpp"

namespace wayfern {

// Why the answer was kept, as "localInterpretation" says it.
inline constexpr std::string_view kAnswerExceedsLocalParsingBudget = "responseExceedsLocalParsingBudget";
inline constexpr std::string_view kAnswerSchemaMismatch = "localResponseSchemaMismatch";
inline constexpr std::string_view kAnswerPNGNotDecoded = "localExpectedPNGNotDecoded";

// What the evidence says of the HTTP answer.
struct ImageAnswerHead {
  long status = 0;
  std::optional<std::string> contentType;  // its "Content-Type"
  std::optional<std::string> requestID;    // its "X-Request-ID"
};

// The evidence directory is created with its parents (0700) when missing and must then be a real
// directory of this user without any permission for group or others, else the keeping fails with
// "Permission denied". The outcome `responseAvailable` with "responseFilePath", or the failure
// `responseRetentionFailed` with the reason in "retentionError".
ImageGenerationExecution retainImageResponse(const std::filesystem::path& responseFile, const ImageAnswerHead& head,
                                             std::string_view localInterpretation,
                                             const std::filesystem::path& evidenceDirectory);

}  // namespace wayfern
