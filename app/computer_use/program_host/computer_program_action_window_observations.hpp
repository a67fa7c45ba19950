#pragma once
// The window metadata reported after the program actions of one execution, merged per window into a
// bounded table and shown to the model once, as one text item near the end of the tool answer.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_output_content_item.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

class ComputerProgramActionWindowObservations {
 public:
  static constexpr std::size_t kMaximumRows = 32;
  static constexpr std::size_t kMaximumNotices = 8;
  static constexpr std::size_t kMaximumNoticeCharacters = 512;
  static constexpr std::size_t kShownRows = 16;
  static constexpr std::size_t kMaximumItemBytes = 8192;

  // One result's actionWindowFeedback or postObservationWindowFeedback, after the native call numbered
  // `operationCount`; anything but an object is ignored.
  void record(const VadedJSONValue& feedback, std::int64_t operationCount);
  // Zero or one text item.
  std::optional<AgentRuntimeDynamicToolOutputContentItem> item() const;

  // The end of a cell: rows and notices go; the omitted count stays until the next execution starts.
  void endCell();
  void startExecution() { omitted_ = 0; }

 private:
  std::map<std::string, VadedJSONValue> rows_;
  std::vector<std::string> order_;
  std::vector<std::string> notices_;
  std::int64_t omitted_ = 0;
};

}  // namespace wayfern
