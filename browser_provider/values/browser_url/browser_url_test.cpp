#include "browser_provider/values/browser_url/browser_url.hpp"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace browser_provider {
namespace {

TEST(BrowserURLForm, WritesTheURLAsTheBrowserReportsIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"HTTP://Site-A.test/a", "http://site-a.test/a"},
      {"http://site-a.test", "http://site-a.test/"},
      {"http://site-a.test:80/a", "http://site-a.test/a"},
      {"https://site-a.test:443/", "https://site-a.test/"},
      {"https://site-a.test:8443/", "https://site-a.test:8443/"},
      {"http://site-a.test:/a", "http://site-a.test/a"},
      {"http://site-a.test/a/./b/../c", "http://site-a.test/a/c"},
      {"http://site-a.test/%7euser", "http://site-a.test/~user"},
      {"http://site-a.test/a?q#frag", "http://site-a.test/a?q#frag"},
      {"about:blank", "about:blank"},
      // Not absolute URLs: kept as written.
      {"/relative/path", "/relative/path"},
      {"not a url", "not a url"},
      {"", ""},
  };
  for (const auto& [text, form] : cases) EXPECT_EQ(browserURLForm(text), form) << text;
}

TEST(BrowserURLForm, SameURLComparesAbsoluteFormsAndOtherTextsAsWritten) {
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"https://site-a.test", "https://site-a.test/", true},
      {"HTTPS://SITE-A.test:443/x", "https://site-a.test/x", true},
      {"https://site-a.test/x#one", "https://site-a.test/x#two", false},
      {"https://site-a.test/x", "https://site-a.test/X", false},
      {"not a url", "not a url", true},
      {"not a url", "not  a url", false},
      {"https://site-a.test/", "https://site-b.test/", false},
  };
  for (const auto& [first, second, same] : cases) {
    EXPECT_EQ(isSameBrowserURL(first, second), same) << first << " / " << second;
  }
}

TEST(BrowserURLForm, WebDocumentsAreHTTPOrHTTPSWithAHostAndNoUserInformation) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://a.test/page#part", true}, {"HTTP://a.test:8080/", true},   {"hTTps://a.test", true},
      {"https://@a.test/", false},        {"https://:@a.test/", false},    {"https://user@a.test/", false},
      {"https://:secret@a.test/", false}, {"http:///path", false},         {"file:///etc/hosts", false},
      {"about:blank", false},             {"chrome://settings", false},    {"data:text/html,hi", false},
      {"", false},                        {"not a url", false},
  };
  for (const auto& [url, web] : cases) EXPECT_EQ(isWebDocumentURL(url), web) << url;
}

}  // namespace
}  // namespace browser_provider
