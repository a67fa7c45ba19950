#include "browser_provider/page_waiters/navigation/navigation_url_pattern.hpp"

#include <re2/re2.h>

namespace browser_provider {

std::string NavigationURLPattern::expressionFor(std::string_view pattern) {
  std::string expression;
  std::size_t position = 0;
  while (position < pattern.size()) {
    const std::size_t star = pattern.find('*', position);
    const std::size_t literalEnd = star == std::string_view::npos ? pattern.size() : star;
    expression += RE2::QuoteMeta(pattern.substr(position, literalEnd - position));
    if (star == std::string_view::npos) break;
    std::size_t stars = pattern.find_first_not_of('*', star);
    if (stars == std::string_view::npos) stars = pattern.size();
    // Pairs first, from the left: "***" is any run followed by a run without "/".
    const std::size_t run = stars - star;
    for (std::size_t pair = 0; pair < run / 2; ++pair) expression += ".*";
    if (run % 2 == 1) expression += "[^/]*";
    position = stars;
  }
  return expression;
}

NavigationURLPattern::NavigationURLPattern(std::string pattern) : pattern_(std::move(pattern)) {
  if (pattern_.find('*') == std::string::npos) return;
  RE2::Options options;
  options.set_log_errors(false);
  // Bytes rather than characters: "/" is never part of a longer UTF-8 sequence, so a run of bytes without
  // it is a run of characters without it, and the expression stays a few instructions per star.
  options.set_encoding(RE2::Options::EncodingLatin1);
  // "**" crosses every character, a line break included.
  options.set_dot_nl(true);
  expression_ = std::make_unique<RE2>(expressionFor(pattern_), options);
}

NavigationURLPattern::~NavigationURLPattern() = default;
NavigationURLPattern::NavigationURLPattern(NavigationURLPattern&&) noexcept = default;
NavigationURLPattern& NavigationURLPattern::operator=(NavigationURLPattern&&) noexcept = default;

bool NavigationURLPattern::matches(std::string_view url) const {
  if (url == pattern_) return true;
  if (!expression_ || !expression_->ok()) return false;
  return RE2::FullMatch(url, *expression_);
}

}  // namespace browser_provider
