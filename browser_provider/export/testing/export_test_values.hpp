#pragma once
// For the export tests: reading back what an export wrote, the video site, and the answer shape of a page
// script that resolved to a value.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "browser_provider/export/sites/browser_export_sites.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider::testing {

inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The permission bits of a file or folder, not following a link.
inline unsigned fileMode(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// The video site of the transcript tests: its host, player and caption path.
inline BrowserExportSites videoTestSites() {
  BrowserExportSites sites;
  sites.video = {"video.example.test", std::nullopt};
  sites.videoPlayerElement = "fixture-player";
  sites.videoPlayerFallback = "#player";
  sites.videoCaptionPath = "/captions";
  return sites;
}

// Runtime.evaluate's answer for a script that resolved to `value`, returned by value.
inline foundation::Json resolvedEvaluation(foundation::Json value) {
  return foundation::JsonObject{{"result", foundation::JsonObject{{"type", "object"}, {"value", std::move(value)}}}};
}

}  // namespace browser_provider::testing
