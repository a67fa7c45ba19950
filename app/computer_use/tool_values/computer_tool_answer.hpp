#pragma once
// A computer-use tool's answer. `success` false is a tool that ran and failed: still an answer for the
// model, never a dispatch failure. `activity` is what the person reading the call is told it did; the
// model never receives it.
#include <vector>

#include "app/computer_use/tool_values/computer_tool_content_item.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

struct ComputerToolAnswer {
  std::vector<ComputerToolContentItem> contentItems;
  bool success = false;
  foundation::Json activity{};  // null, or ComputerProgramActivity's {"steps": [...]}

  friend bool operator==(const ComputerToolAnswer&, const ComputerToolAnswer&) = default;
};

}  // namespace wayfern
