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

namespace vaded_http_client {

bool is_allowed_cloudflare_cookie_name(std::string_view name);
bool is_allowed_vodidud_host(std::string_view host);

class VodiDudCloudflareCookieStore final : public CookieStore {
 public:
  void store_response_cookies(const std::vector<std::string>& set_cookie_values, const std::string& url) override;
  std::optional<std::string> cookie_header_for(const std::string& url) override;

 private:
  struct StoredCookie {
    std::string name;
    std::string value;
    std::string domain;
    bool host_only = true;
    std::string path;
    bool secure = false;
    std::optional<std::chrono::system_clock::time_point> expires;
    std::uint64_t creation = 0;
  };
  void store_one(std::string_view set_cookie, std::string_view host, std::string_view request_path);

  std::shared_mutex mutex_;
  std::vector<StoredCookie> cookies_;
  std::uint64_t next_creation_ = 0;
};

// The one store, made on first use.
std::shared_ptr<VodiDudCloudflareCookieStore> shared_vodidud_cloudflare_cookie_store();

}  // namespace vaded_http_client
