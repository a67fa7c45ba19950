#include "app/computer_use/request_model/computer_visual_step.hpp"

#include "foundation/text/white_space.hpp"

namespace wayfern {

foundation::Json ComputerVisualStepAction::jsonValue(const std::map<std::uint32_t, std::string>& imagePathsByWindowID) const {
  foundation::JsonObject object;
  object.emplace("callId", callID);
  object.emplace("name", name);
  object.emplace("tool", foundation::caseName(tool));
  object.emplace("windowId", windowID);
  object.emplace("actions", foundation::Json(foundation::JsonArray(actions)));
  object.emplace("intent", intent);
  if (const auto path = imagePathsByWindowID.find(windowID); path != imagePathsByWindowID.end()) {
    object.emplace("imagePath", path->second);
  }
  if (safety) object.emplace("safety", *safety);
  return foundation::Json(std::move(object));
}

foundation::Json ComputerViewImageUnboundAction::jsonValue() const {
  foundation::JsonObject target;
  target.emplace("sourceIndex", sourceIndex);
  target.emplace("sourceKind", "imagePath");
  target.emplace("resolution", "unboundImage");
  target.emplace("coordinateSpace", "imagePixelTopLeft");
  target.emplace("imageWidth", imageWidth);
  target.emplace("imageHeight", imageHeight);
  target.emplace("imagePath", imagePath);
  foundation::JsonObject object;
  object.emplace("callId", callID);
  object.emplace("name", name);
  object.emplace("intent", intent);
  object.emplace("target", foundation::Json(std::move(target)));
  object.emplace("proposal", proposal);
  if (safety) object.emplace("safety", *safety);
  return foundation::Json(std::move(object));
}

std::string computerUseGoalText(std::string_view goal, std::int64_t targetSourceIndex) {
  return "The next attached image is the exact Computer Use target at source index " + std::to_string(targetSourceIndex) +
         ". Other attached images are labeled references only.\n\n" + std::string(foundation::text::trimmedWhiteSpace(goal));
}

}  // namespace wayfern
