#pragma once
// For tests in front of a real chromium: the extension's download events and its search, built from the
// browser's own download events of downloads it saves into one folder, each file named by its guid. A file
// is reported as existing only when it is on disk.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <utility>

#include "browser_provider/persistent_observers/tab_observation/testing/queued_events.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider::testing {

class ChromiumDownloadEvents {
 public:
  explicit ChromiumDownloadEvents(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // A browser-wide event: a download's start becomes "onCreated", its end "onChanged"; others are ignored.
  void take(const std::string& method, const foundation::JsonObject& parameters) {
    const auto* guid = foundation::findString(parameters, "guid");
    if (guid == nullptr) return;
    if (method == "Browser.downloadWillBegin") {
      const auto* url = foundation::findString(parameters, "url");
      const Download download{static_cast<std::int64_t>(downloads_.size()) + 1, url != nullptr ? *url : ""};
      downloads_.emplace(*guid, download);
      created_.emplace_back(foundation::JsonObject{{"name", "onCreated"}, {"payload", item(*guid, download)}});
      return;
    }
    const auto found = downloads_.find(*guid);
    const auto* progress = foundation::findString(parameters, "state");
    if (method != "Browser.downloadProgress" || found == downloads_.end() || progress == nullptr ||
        *progress == "inProgress") {
      return;
    }
    found->second.state = *progress == "completed" ? "complete" : "interrupted";
    const foundation::JsonObject state{{"current", found->second.state}, {"previous", "in_progress"}};
    changed_.emplace_back(foundation::JsonObject{
        {"name", "onChanged"}, {"payload", foundation::JsonObject{{"id", found->second.id}, {"state", state}}}});
  }

  // "downloads.search" for one id: the matching items.
  foundation::Json search(std::int64_t id) const {
    foundation::JsonArray found;
    for (const auto& [guid, download] : downloads_) {
      if (download.id == id) found.emplace_back(item(guid, download));
    }
    return found;
  }

  foundation::Json dequeue(bool created) { return popFront(created ? created_ : changed_); }
  bool anyQueued() const { return !created_.empty() || !changed_.empty(); }

 private:
  struct Download {
    std::int64_t id = 0;
    std::string url;
    std::string state = "in_progress";
  };

  foundation::JsonObject item(const std::string& guid, const Download& download) const {
    const auto path = folder_ / guid;
    std::error_code error;
    const bool exists = std::filesystem::is_regular_file(path, error);
    const auto size = exists ? static_cast<std::int64_t>(std::filesystem::file_size(path, error)) : -1;
    return {{"id", download.id},         {"url", download.url},     {"finalUrl", download.url},
            {"filename", path.string()}, {"state", download.state}, {"danger", "safe"},
            {"totalBytes", size},        {"fileSize", size},        {"exists", exists}};
  }

  const std::filesystem::path folder_;
  std::map<std::string, Download> downloads_;
  std::deque<foundation::Json> created_;
  std::deque<foundation::Json> changed_;
};

}  // namespace browser_provider::testing
