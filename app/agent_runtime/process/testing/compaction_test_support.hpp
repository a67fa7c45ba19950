#pragma once
// For the session-migration tests: a "turn_context" line of a session file.
#include <string>
#include <string_view>

#include "app/agent_runtime/process/migration/compaction_metadata_file_migration.hpp"

namespace wayfern::testing {

// The turn's model and a compaction hash of the current compatibility version naming `hashModel`.
inline std::string turnContext(std::string_view model, std::string_view hashModel) {
  return R"({"type":"turn_context","payload":{"model":")" + std::string(model) + R"(","comp_hash":"corvane:)" +
         std::string(currentCompactionCompatibilityVersion) + ":" + std::string(hashModel) + "\"}}\n";
}

}  // namespace wayfern::testing
