#pragma once
// The actions a visual step proposes (bound to a captured window, or on a plain image) and the goal text
// that introduces the target image to the vision model.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerVisualStepNativeTool, pointer, keyboard)

struct ComputerVisualStepAction {
  std::string callID;
  std::string name;
  std::uint32_t windowID = 0;
  ComputerVisualStepNativeTool tool = ComputerVisualStepNativeTool::pointer;
  std::vector<foundation::Json> actions;
  std::string intent;
  std::optional<foundation::Json> safety;

  // {"callId", "name", "tool", "windowId", "actions", "intent", "imagePath"?, "safety"?}
  foundation::Json jsonValue(const std::map<std::uint32_t, std::string>& imagePathsByWindowID) const;
  friend bool operator==(const ComputerVisualStepAction&, const ComputerVisualStepAction&) = default;
};

struct ComputerViewImageUnboundAction {
  std::string callID;
  std::string name;
  std::int64_t sourceIndex = 0;
  std::string imagePath;
  std::int64_t imageWidth = 0;
  std::int64_t imageHeight = 0;
  foundation::Json proposal;  // image pixels, origin at the top-left corner
  std::string intent;
  std::optional<foundation::Json> safety;

  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerViewImageUnboundAction&, const ComputerViewImageUnboundAction&) = default;
};

struct ComputerViewImageAction {
  struct Window {
    std::int64_t sourceIndex = 0;
    ComputerVisualStepAction action;
    friend bool operator==(const Window&, const Window&) = default;
  };
  std::variant<Window, ComputerViewImageUnboundAction> action;
  friend bool operator==(const ComputerViewImageAction&, const ComputerViewImageAction&) = default;
};

// "The next attached image is the exact Computer Use target at source index N. Other attached images
// are labeled references only." then two line feeds and the trimmed goal.
std::string computerUseGoalText(std::string_view goal, std::int64_t targetSourceIndex);

}  // namespace wayfern
