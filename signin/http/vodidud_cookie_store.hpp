#pragma once
// The process-wide store of the edge cookies the VodiDUD web hosts set: only the allowed cookie names,
// only over https, only to and from the VodiDUD web hosts. Cookies live in memory for the process.
#include <chrono>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "signin/http/cookie_store.hpp"

namespace signin {

bool isAllowedCloudflareCookieName(std::string_view name);
bool isAllowedVodidudHost(std::string_view host);

class VodidudCloudflareCookieStore final : public CookieStore {
 public:
  void storeResponseCookies(const std::vector<std::string>& setCookieValues, const std::string& url) override;
  std::optional<std::string> cookieHeaderFor(const std::string& url) override;

 private:
  struct StoredCookie {
    std::string name;
    std::string value;
    std::string domain;
    bool hostOnly = true;
    std::string path;
    bool secure = false;
    std::optional<std::chrono::system_clock::time_point> expires;
    std::uint64_t creation = 0;
  };
  void storeOne(std::string_view setCookie, std::string_view host, std::string_view requestPath);

  std::shared_mutex mutex_;
  std::vector<StoredCookie> cookies_;
  std::uint64_t nextCreation_ = 0;
};

// The one store, made on first use.
std::shared_ptr<VodidudCloudflareCookieStore> sharedVodidudCookieStore();

}  // namespace signin
