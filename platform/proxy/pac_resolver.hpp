#pragma once
// The process's proxy auto-configuration resolver: obtains the script (from a URL, a local file or the
// text itself), keeps it compiled while its text is unchanged, revalidates downloads by their
// validators and lifetime, and turns the script's answer for a URL into routes. One resolution runs at
// a time; each waits for its turn and runs only until its deadline.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/concurrency/clock.hpp"
#include "platform/proxy/pac_engine.hpp"
#include "platform/proxy/proxy_route.hpp"

namespace platform::http {
class HttpTransferThread;
}

namespace platform::proxy {

inline constexpr std::chrono::seconds kPacDefaultLifetime{1800};
inline constexpr std::chrono::seconds kPacLongestLifetime{43200};

// The lifetime a download's "Cache-Control" gives (the default when it says nothing usable).
std::chrono::seconds pacLifetimeOf(std::string_view cacheControl);

class PacResolver {
 public:
  explicit PacResolver(const foundation::Clock& clock);
  ~PacResolver();
  PacResolver(const PacResolver&) = delete;
  PacResolver& operator=(const PacResolver&) = delete;

  // The script's routes for the target URL, scoped by the script's digest. `scriptText` given: the
  // script itself; else it is fetched from `scriptURL` ("http", "https" or a local "file").
  std::expected<ProxyResolution, std::string> resolve(ResolutionDeadline deadline, std::string_view targetURL,
                                                      std::string_view scriptURL,
                                                      std::optional<std::string_view> scriptText,
                                                      std::uint64_t generation);

 private:
  struct Script {
    std::string text;
    std::chrono::seconds lifetime{0};
  };
  struct NotModified {
    std::chrono::seconds lifetime{0};
  };
  std::expected<std::variant<Script, NotModified>, std::string> fetch(ResolutionDeadline deadline,
                                                                      std::string_view scriptURL);
  std::expected<std::variant<Script, NotModified>, std::string> download(ResolutionDeadline deadline,
                                                                         const std::string& scriptURL,
                                                                         const std::string& origin);
  void forgetScript();

  const foundation::Clock& clock_;
  std::timed_mutex gate_;
  // Made at the first download: most resolvers never fetch a script.
  std::unique_ptr<http::HttpTransferThread> downloads_;
  // What the cached script belongs to.
  std::uint64_t generation_ = 0;
  std::string scriptURL_;
  bool inlineScript_ = false;
  // The cached script.
  std::unique_ptr<PacEngine> engine_;
  std::string hash_;
  foundation::Clock::TimePoint expires_{};
  std::string etag_;
  std::string modified_;
};

}  // namespace platform::proxy
