#pragma once
// The window metadata reported after the program actions of one execution, merged per window into a
// bounded table and shown to the model once, as one text item near the end of the tool answer.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/tool_values/computer_tool_content_item.hpp"
#include "foundation/json/json.hpp"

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
  void record(const foundation::Json& feedback, std::int64_t operationCount);
  // Zero or one text item.
  std::optional<ComputerToolContentItem> item() const;

  // The end of a cell: rows and notices go; the omitted count stays until the next execution starts.
  void endCell();
  void startExecution() { omitted_ = 0; }

 private:
  std::map<std::string, foundation::Json> rows_;
  std::vector<std::string> order_;
  std::vector<std::string> notices_;
  std::int64_t omitted_ = 0;
};

}  // namespace wayfern
