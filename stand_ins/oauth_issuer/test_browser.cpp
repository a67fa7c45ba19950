#include "stand_ins/oauth_issuer/test_browser.hpp"

#include <curl/curl.h>

#include <memory>

namespace stand_ins {
namespace {

constexpr int kBrowserRedirectLimit = 10;

std::size_t appendTo(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

}  // namespace

BrowserStep browser_fetch(const std::string& url, const BrowserNetwork& network) {
  BrowserStep step;
  step.url = url;
  std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
  CURL* curl = handle.get();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendTo);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &step.body);
  if (!network.certificateAuthority.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, network.certificateAuthority.c_str());
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> connectTo(
      network.connectTo.empty() ? nullptr : curl_slist_append(nullptr, network.connectTo.c_str()), curl_slist_free_all);
  if (connectTo) curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo.get());
  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) {
    step.failure = curl_easy_strerror(code);
    return step;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &step.status);
  char* location = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) step.location = location;
  char* type = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) step.content_type = type;
  return step;
}

std::vector<BrowserStep> browser_open(const std::string& url, const BrowserNetwork& network) {
  std::vector<BrowserStep> steps{browser_fetch(url, network)};
  while (steps.size() <= kBrowserRedirectLimit && steps.back().status >= 300 && steps.back().status < 400 &&
         !steps.back().location.empty()) {
    steps.push_back(browser_fetch(steps.back().location, network));
  }
  return steps;
}

}  // namespace stand_ins
