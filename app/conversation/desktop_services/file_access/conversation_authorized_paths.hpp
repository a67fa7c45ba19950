#pragma once
// The standardised absolute paths one attachment scheme handler of one web view may serve. It only
// grows; a new web view starts with an empty set.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace wayfern {

class ConversationAuthorizedPaths {
 public:
  // Adds each absolute path without a NUL character, standardised; others are skipped. The file need
  // not exist.
  void authorize(const std::vector<std::string>& paths);
  // Whether the standardised form of `absolutePath` was authorised.
  bool contains(std::string_view absolutePath) const;
  bool empty() const { return paths_.empty(); }

 private:
  std::set<std::string, std::less<>> paths_;
};

}  // namespace wayfern
