#pragma once
// The application and window lists a program receives before it picks a target.
#include <map>
#include <string>
#include <vector>

#include "app/computer_use/request_model/computer_listing_records.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// {"windowId", "bundleIdentifier", "bounds", "onScreen", "title"?}; the process id is not written.
foundation::Json listedWindowJSONValue(const ComputerListedWindow& window);
// {"coordinateSpace": "quartzGlobalTopLeft", "windows", "applicationInstructions"?, "truncated"?}: the
// guidance of applications owning none of the windows is left out.
foundation::Json listWindowsResultJSON(const std::vector<ComputerListedWindow>& windows, bool truncated,
                                       const std::map<std::string, std::string, std::less<>>& applicationInstructions);
// {"applications": [{"name", "bundleIdentifier"}], "truncated"?}
foundation::Json listApplicationsResultJSON(const std::vector<ComputerRunningApplication>& applications, bool truncated);

}  // namespace wayfern
