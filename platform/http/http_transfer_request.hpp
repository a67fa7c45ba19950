#pragma once
// What one HTTP transfer is made of: the request itself and the choices its client makes for every
// request it sends (schemes, HTTP version, proxy, trust, time-outs, redirects, connection tuning). The
// clients differ only in these values; the transfer machinery is one.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::http {

class HttpTrustedRoots;

enum class HttpVersion {
  http1_1,
  // HTTP/2 when TLS negotiates it, HTTP/1.1 otherwise and over plain connections.
  http2OverTls,
};

struct HttpProxy {
  enum class Kind {
    fromEnvironment,  // the library reads the proxy environment variables
    none,             // always directly, whatever the environment names
    through,          // through `url`, except for the hosts in `noProxy`
  };
  Kind kind = Kind::fromEnvironment;
  std::string url = {};
  std::string noProxy = {};

  static HttpProxy environment() { return {}; }
  static HttpProxy direct() { return {Kind::none, {}, {}}; }
  static HttpProxy via(std::string url, std::string noProxy = {}) { return {Kind::through, std::move(url), std::move(noProxy)}; }
};

struct HttpTrust {
  // A PEM bundle trusted instead of the system's authorities; empty: the system's.
  std::string certificateAuthorityFile = {};
  // The same bundle also for "https" proxies.
  bool alsoForProxies = false;
  // Certificates trusted in addition to the system's authorities.
  std::shared_ptr<const HttpTrustedRoots> extraRoots = {};
  bool atLeastTls12 = false;
};

// Connection reuse and socket tuning; zero keeps the library's default.
struct HttpConnectionTuning {
  std::chrono::seconds keepAlive{0};              // TCP keep-alive idle time and probe interval
  std::chrono::seconds idleConnectionLimit{0};    // a pooled connection idle longer is not reused
  std::chrono::seconds connectionLifetime{0};     // a connection older than this is not reused
  std::chrono::milliseconds expectContinue{0};    // the wait for "100 Continue"
  long receiveBufferBytes = 0;
  // A proxy's CONNECT answer stays out of the header lines the handler sees.
  bool hideProxyConnectHeaders = false;
  // False: the transfer makes a connection of its own and closes it at its end. A request on a reused
  // connection that the peer closed is sent again on a new one; with no reuse, a dropped connection
  // is the transfer's end.
  bool reuseConnections = true;
};

// A client's choices, the same for each of its requests.
struct HttpClientProfile {
  std::string protocols = "http,https";
  HttpVersion version = HttpVersion::http2OverTls;
  HttpProxy proxy = {};
  HttpTrust trust = {};
  // Redirects followed by the library (at most this many, to the same schemes); none: a 3xx is the answer.
  std::optional<long> redirectLimit = {};
  std::chrono::milliseconds connectTimeout{0};  // zero: the library's default
  std::chrono::milliseconds totalTimeout{0};    // zero: none
  // No byte received for this long (rounded up to whole seconds) ends the transfer as timed out; zero: none.
  std::chrono::milliseconds idleTimeout{0};
  // Offer the codings the library decodes ("Accept-Encoding") and hand the body over decoded.
  bool decodeContent = false;
  // Connections only to public addresses: loopback, private, link-local, carrier-grade NAT, multicast,
  // unspecified and reserved ones are refused as the socket is opened (`connectFailed`), so a name
  // that resolves to one, first or on a later lookup, reaches nothing.
  bool publicAddressesOnly = false;
  // "host:port:connect-host:connect-port" entries: the URL's names and certificate checks stay, the
  // connection goes to the second pair. Tests reach their stand-ins this way.
  std::vector<std::string> connectTo = {};
  HttpConnectionTuning tuning = {};
};

// A request body read from a file as it goes out, never loaded whole.
struct HttpBodyFile {
  std::filesystem::path path;
  // Sent with this length when known; otherwise in chunks of unknown total (HTTP/1.1 chunked coding).
  std::optional<std::int64_t> size = {};
};

struct HttpTransferRequest {
  std::string method = "GET";
  std::string url = {};
  // Sent as written, in this order: "Name: value", "Name;" for an empty value, "Name:" to drop one of
  // the library's own.
  std::vector<std::string> headerLines = {};
  std::optional<std::string> body = {};
  // In place of `body`, for bytes several transfers send (the attempts of one request), never copied.
  std::shared_ptr<const std::string> sharedBody = {};
  // In place of both: the body streamed from a file. The method is POST unless another is named. A
  // file that cannot be opened or read ends the transfer with the library's read error and its errno.
  std::optional<HttpBodyFile> bodyFile = {};
  // The handler hears the byte counts as they move (`HttpTransferHandler::onProgress`).
  bool reportsProgress = false;
  HttpClientProfile profile = {};
  // When given, the transfer ends (`cancelled`) soon after it turns true; the library
  // looks at least once a second, also while connecting.
  const std::atomic<bool>* abandoned = nullptr;
};

// A header line as the library sends it: "Name;" is how an empty value goes out.
std::string httpHeaderLine(std::string_view name, std::string_view value);

}  // namespace platform::http
