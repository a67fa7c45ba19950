#pragma once
// The environment the keeper gives the programs it starts: its own, with the session's display and
// bus named as they come up.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace platform::testing {

class ProgramEnvironment {
 public:
  // From "NAME=value" entries (this process's `environ`, say).
  explicit ProgramEnvironment(char** entries) {
    for (char** entry = entries; entry != nullptr && *entry != nullptr; ++entry) entries_.emplace_back(*entry);
  }

  void set(std::string_view name, std::string_view value) {
    remove(name);
    entries_.push_back(std::string(name) + "=" + std::string(value));
  }
  void setUnlessGiven(std::string_view name, std::string_view value) {
    if (std::ranges::none_of(entries_, [&](const std::string& entry) { return defines(entry, name); })) set(name, value);
  }
  void remove(std::string_view name) {
    std::erase_if(entries_, [&](const std::string& entry) { return defines(entry, name); });
  }
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  static bool defines(const std::string& entry, std::string_view name) {
    return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
  }

  std::vector<std::string> entries_;
};

}  // namespace platform::testing
