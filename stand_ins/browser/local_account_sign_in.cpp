#include "stand_ins/browser/local_account_sign_in.hpp"

#include <regex>

namespace stand_ins {

namespace {

std::string answerText(const BrowserStep& step) {
  return step.status == 0 ? step.failure : "HTTP " + std::to_string(step.status);
}

}  // namespace

std::expected<std::string, std::string> continueAsLocalAccount(const std::string& pageURL, const BrowserNetwork& network) {
  const auto page = browser_fetch(pageURL, network);
  if (page.status != 200) return std::unexpected("the sign-in page " + pageURL + " answered " + answerText(page));
  std::smatch link;
  if (!std::regex_search(page.body, link, std::regex(R"(id="continue" href="([^"]+)\")"))) {
    return std::unexpected("the sign-in page " + pageURL + " has no local account link");
  }
  const auto schemeEnd = pageURL.find("://");
  const std::string origin = pageURL.substr(0, pageURL.find('/', schemeEnd == std::string::npos ? 0 : schemeEnd + 3));
  const auto completion = browser_fetch(origin + std::regex_replace(link[1].str(), std::regex("&amp;"), "&"), network);
  if (completion.status / 100 != 3 || !completion.location.starts_with("corvane-talvo:")) {
    return std::unexpected("the local account's link answered " + answerText(completion) + " without the deep link");
  }
  return completion.location;
}

}  // namespace stand_ins
