#pragma once
// Fetches one public document the model named and reads it into a `WebResearchDocument`: one GET with a
// fixed pair of headers and no cookies, credentials or cache, redirects followed only to URLs the tool
// may fetch, every body bounded (after content decoding, so a compressed bomb is bounded too), and the
// body read as HTML, PDF, image or plain text by its content type. Every failure is a
// `WebResearchFailure`. Nothing is cached: two loads of one URL fetch twice.
//
// The readers are CPU-heavy and run on the blocking pool; the loader's strand is free meanwhile, so
// several loads may be under way at once.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_tools/web_research/records/web_research_document.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"

namespace platform::http {
class HttpTransferThread;
}

namespace wayfern {

// The one rule for URLs the web research tool may fetch or register: scheme http or https (any case),
// a non-empty host, and neither a user name nor a password.
bool isFetchableResearchURL(std::string_view url);

struct WebResearchLoaderOptions {
  std::chrono::milliseconds idleTimeout{30'000};   // no byte moving for this long ends the load
  std::chrono::milliseconds totalTimeout{45'000};  // the whole load, redirects included
  // A body whose reading takes longer is too complex: some markup (deeply nested unclosed elements)
  // costs the HTML parser quadratic time, and nothing else would end it.
  std::chrono::milliseconds readingTimeout{45'000};
  // Tests reach fixture host names on a loopback port: "host:port:127.0.0.1:port" entries.
  std::vector<std::string> connectTo = {};
  // Loopback, private, link-local and other non-public addresses are refused unless this is set (the
  // tests and development runs, whose stand-ins live on the loopback interface).
  bool allowNonPublicAddresses = false;
  // A PEM bundle trusted instead of the system's authorities (the stand-ins' test authority); empty in
  // the application.
  std::string certificateAuthorityFile = {};
  // The application's transfer thread, whose connections and name lookups the other clients share;
  // none: the loader makes one of its own.
  std::shared_ptr<platform::http::HttpTransferThread> transfers = {};
  // The time a body counts as read at.
  std::function<std::chrono::system_clock::time_point()> wallClock = [] { return std::chrono::system_clock::now(); };
  // The time the whole-load limit is measured on (the application's clock); none: the system's.
  const foundation::Clock* clock = nullptr;
};

class MacOSWebResearchDocumentLoader : public foundation::Actor {
 public:
  static constexpr std::size_t kMaximumBodyBytes = 33'554'432;
  static constexpr std::size_t kMaximumHTMLBytes = 8'388'608;
  static constexpr std::size_t kMaximumMetadataCharacters = 1024;
  static constexpr std::size_t kCancellationCheckBytes = 65'536;
  static constexpr int kMaximumRedirects = 16;

  // `readers` runs the document readers; it outlives the loader.
  MacOSWebResearchDocumentLoader(const boost::asio::any_io_executor& executor, foundation::BlockingExecutor& readers,
                                 WebResearchLoaderOptions options = {});
  ~MacOSWebResearchDocumentLoader();

  // Cancelling the awaiting coroutine ends the load with `cancelled`.
  boost::asio::awaitable<std::expected<WebResearchDocument, WebResearchFailure>> load(std::string url);

 private:
  foundation::BlockingExecutor& readers_;
  WebResearchLoaderOptions options_;
  std::shared_ptr<platform::http::HttpTransferThread> session_;
};

}  // namespace wayfern
