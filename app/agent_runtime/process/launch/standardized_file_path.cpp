#include "app/agent_runtime/process/launch/standardized_file_path.hpp"

#include <vector>

namespace wayfern {

std::string standardizedFilePath(std::string_view path) {
  const bool absolute = path.starts_with('/');
  std::vector<std::string_view> segments;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty() && segments.back() != "..") {
        segments.pop_back();
        continue;
      }
      if (absolute) continue;  // nothing lies above the root
    }
    segments.push_back(segment);
  }

  std::string standardized = absolute ? "/" : "";
  for (std::size_t index = 0; index < segments.size(); ++index) {
    if (index > 0) standardized += '/';
    standardized += segments[index];
  }
  return standardized;
}

}  // namespace wayfern
