#include "app/computer_use/native_service/computer_listing_results.hpp"

#include <set>

namespace wayfern {

foundation::Json listedWindowJSONValue(const ComputerListedWindow& window) {
  foundation::JsonObject object;
  object.emplace("windowId", window.windowID);
  object.emplace("bundleIdentifier", window.bundleIdentifier);
  object.emplace("bounds", boundsJSONValue(window.bounds));
  object.emplace("onScreen", window.isOnScreen);
  if (window.title) object.emplace("title", *window.title);
  return foundation::Json(std::move(object));
}

foundation::Json listWindowsResultJSON(const std::vector<ComputerListedWindow>& windows, bool truncated,
                                       const std::map<std::string, std::string, std::less<>>& applicationInstructions) {
  foundation::JsonArray rendered;
  rendered.reserve(windows.size());
  std::set<std::string_view> owners;
  for (const auto& window : windows) {
    rendered.push_back(listedWindowJSONValue(window));
    owners.insert(window.bundleIdentifier);
  }
  foundation::JsonObject object;
  object.emplace("coordinateSpace", "quartzGlobalTopLeft");
  object.emplace("windows", foundation::Json(std::move(rendered)));
  foundation::JsonObject instructions;
  for (const auto& [bundle, guidance] : applicationInstructions) {
    if (owners.contains(bundle)) instructions.emplace(bundle, guidance);
  }
  if (!instructions.empty()) object.emplace("applicationInstructions", foundation::Json(std::move(instructions)));
  if (truncated) object.emplace("truncated", true);
  return foundation::Json(std::move(object));
}

foundation::Json listApplicationsResultJSON(const std::vector<ComputerRunningApplication>& applications, bool truncated) {
  foundation::JsonArray rendered;
  rendered.reserve(applications.size());
  for (const auto& application : applications) {
    rendered.emplace_back(foundation::JsonObject{{"name", application.name}, {"bundleIdentifier", application.bundleIdentifier}});
  }
  foundation::JsonObject object;
  object.emplace("applications", foundation::Json(std::move(rendered)));
  if (truncated) object.emplace("truncated", true);
  return foundation::Json(std::move(object));
}

}  // namespace wayfern
