#pragma once
// What a transfer tells the code that started it, on the executor of its `HttpMulti`: its header lines,
// its body in pieces as they arrive, the moment the request goes out, and its end.
#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::http {

struct HttpTransferOutcome {
  CURLcode code = CURLE_OK;
  long status = 0;                   // the last answer's status; 0 when none came
  long httpVersion = 0;              // CURL_HTTP_VERSION_*
  long proxyConnectStatus = 0;       // the proxy's answer to CONNECT; 0 when none was sent
  long proxyError = 0;               // CURLproxycode of a failed proxy handshake
  long systemError = 0;              // errno of a failed connect, send or receive
  long certificateVerification = 0;  // X509_V_* of the peer's certificate
  long newConnections = 0;           // connections made for the transfer (0: a pooled one was reused)
  std::string errorText = {};        // the library's detail of a failure; empty on success
  std::int64_t bodyBytesSent = 0;      // of the request body, with its chunk framing when sent in chunks
  std::int64_t bodyBytesReceived = 0;  // of the answer's body, as it came over the wire

  bool succeeded() const { return code == CURLE_OK; }
};

// Body bytes so far; a total is 0 while unknown.
struct HttpTransferProgress {
  std::int64_t sent = 0;
  std::int64_t toSend = 0;
  std::int64_t received = 0;
  std::int64_t toReceive = 0;
};

class HttpTransferHandler {
 public:
  enum class BodyVerdict {
    take,   // the piece was taken
    pause,  // not taken: the transfer waits until `HttpMulti::resume`, then offers it again
    stop,   // the transfer ends with CURLE_WRITE_ERROR
  };

  virtual ~HttpTransferHandler() = default;
  // Each line of each head (interim answers, a proxy's CONNECT answer, redirects), line end removed;
  // an empty line ends a head.
  virtual void onHeaderLine(std::string_view line) { (void)line; }
  virtual BodyVerdict onBody(std::string_view piece) = 0;
  // A connection (through its proxy, if any) is ready and the request is about to go out.
  virtual void onRequestSending() {}
  // Now and then while bytes move, for a request that `reportsProgress`.
  virtual void onProgress(const HttpTransferProgress& progress) { (void)progress; }
  // Called once, unless the transfer was cancelled or its multi went away first.
  virtual void onFinished(const HttpTransferOutcome& outcome) = 0;
};

}  // namespace platform::http
