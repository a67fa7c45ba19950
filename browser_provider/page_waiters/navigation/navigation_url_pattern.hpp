#pragma once
// The URL a navigation wait asks for, as a glob: "**" stands for any run of characters, "/" included, a
// single "*" for any run without "/", and every other character for itself, case-sensitively. The glob
// becomes an RE2 expression with every other character escaped, so a pattern cannot reach the regular
// expression language, and RE2 matches in time linear in the URL.
#include <memory>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace browser_provider {

class NavigationURLPattern {
 public:
  explicit NavigationURLPattern(std::string pattern);
  ~NavigationURLPattern();
  NavigationURLPattern(NavigationURLPattern&&) noexcept;
  NavigationURLPattern& operator=(NavigationURLPattern&&) noexcept;

  const std::string& text() const { return pattern_; }

  // A URL equal to the pattern matches; a pattern without "*" matches nothing else, and one that does not
  // compile matches nothing at all.
  bool matches(std::string_view url) const;

  // The regular expression the glob stands for, without anchors.
  static std::string expressionFor(std::string_view pattern);

 private:
  std::string pattern_;
  std::unique_ptr<re2::RE2> expression_;  // none for a pattern without "*"
};

}  // namespace browser_provider
