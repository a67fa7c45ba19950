#pragma once
// A computer-use tool's answer. `success` false is a tool that ran and failed: still an answer for the
// model, never a dispatch failure.
#include <vector>

#include "app/computer_use/tool_values/computer_tool_content_item.hpp"

namespace wayfern {

struct ComputerToolAnswer {
  std::vector<ComputerToolContentItem> contentItems;
  bool success = false;

  friend bool operator==(const ComputerToolAnswer&, const ComputerToolAnswer&) = default;
};

}  // namespace wayfern
