#include "browser_provider/page_waiters/navigation/navigation_url_pattern.hpp"

#include <gtest/gtest.h>

#include <string>

namespace browser_provider {
namespace {

TEST(NavigationURLPatterns, GlobsMatchWholeURLsWithStarsStoppingAtSlashes) {
  const struct {
    std::string_view pattern;
    std::string_view url;
    bool matches;
  } cases[] = {
      // Without a star the whole URL must be equal.
      {"https://a.test/page", "https://a.test/page", true},
      {"https://a.test/page", "https://a.test/page/", false},
      {"https://a.test/page", "https://a.test/page#top", false},
      {"https://a.test/page#top", "https://a.test/page", false},
      {"https://a.test/Page", "https://a.test/page", false},
      // One star: one path segment below the prefix, or the bare trailing slash.
      {"https://a.test/docs/*", "https://a.test/docs/intro", true},
      {"https://a.test/docs/*", "https://a.test/docs/", true},
      {"https://a.test/docs/*", "https://a.test/docs/intro/part", false},
      {"https://a.test/docs/*", "https://a.test/docs", false},
      // Two stars cross slashes.
      {"https://a.test/docs/**", "https://a.test/docs/intro", true},
      {"https://a.test/docs/**", "https://a.test/docs/", true},
      {"https://a.test/docs/**", "https://a.test/docs/intro/part", true},
      {"**/done", "https://a.test/flow/done", true},
      {"**/done", "https://a.test/flow/done/", false},
      {"**", "", true},
      // A leading single star never crosses the scheme's slashes.
      {"*/done", "https://a.test/done", false},
      {"*a.test/", "https://a.test/", false},
      {"**a.test/", "https://a.test/", true},
      // "***" is any run followed by a run without "/".
      {"https://a.test/***", "https://a.test/x/y", true},
      {"https://***/y", "https://a.test/x/y", true},
      {"https://a.test/*/***", "https://a.test/x", false},
      // Every other character stands for itself: no regular-expression syntax gets through.
      {"https://a.test/?q=*", "https://a.test/?q=1", true},
      {"https://a.test/?q=*", "https://a.test/q=1", false},
      {"https://a.test/.*", "https://a.test/.x", true},
      {"https://a.test/.*", "https://a.test/ax", false},
      {"https://a.test/[ab]*", "https://a.test/[ab]x", true},
      {"https://a.test/[ab]*", "https://a.test/ax", false},
      {"https://a.test/(x|y)*", "https://a.test/y", false},
      {"https://a.test/\\d*", "https://a.test/\\d1", true},
      {"https://a.test/\\d*", "https://a.test/1", false},
      {"https://a.test/\\*", "https://a.test/\\x", true},
      {"https://a.test/$^*", "https://a.test/$^", true},
      {"https://a.test/+{2}*", "https://a.test/+{2}", true},
      {"https://a.test/+{2}*", "https://a.test/++", false},
      {"https://a.test/**", "https://a.test/line\nbreak", true},
      {"https://ä.test/*", "https://ä.test/ü", true},
      {"*", "", true},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(std::string(rule.pattern) + " against " + std::string(rule.url));
    EXPECT_EQ(NavigationURLPattern(std::string(rule.pattern)).matches(rule.url), rule.matches);
  }
}

TEST(NavigationURLPatterns, LongPatternsAndURLsMatchWithoutBacktracking) {
  // A pattern that makes a backtracking engine try every split of the URL.
  std::string pattern;
  for (int index = 0; index < 40; ++index) pattern += "*a";
  const std::string url(262'144, 'a');
  EXPECT_FALSE(NavigationURLPattern(pattern + "*b").matches(url));
  EXPECT_TRUE(NavigationURLPattern(pattern + "*").matches(url));
  // The longest patterns a program may give still compile.
  std::string longest;
  while (longest.size() < 32'768) longest += "*/";
  EXPECT_TRUE(NavigationURLPattern(longest).matches(std::string(16'384, '/')));
  EXPECT_TRUE(NavigationURLPattern(std::string(32'768, '*')).matches(url));
}

}  // namespace
}  // namespace browser_provider
