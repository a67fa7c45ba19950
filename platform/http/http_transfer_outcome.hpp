#pragma once
// How a transfer ended, in this layer's own terms: callers map these, never the library's codes, which
// stay inside platform/http. The library's number of a failure is kept only as a number, for the
// diagnostics and stored failures that carry it as it is.
#include <cstdint>
#include <string>

namespace platform::http {

enum class HttpTransferFailure {
  none,  // the exchange completed
  cancelled,
  timedOut,
  unsupportedScheme,
  malformedURL,
  hostNotFound,
  proxyNotFound,
  connectFailed,
  sendFailed,
  receiveFailed,
  nothingReceived,  // the peer closed without answering
  bodyCutShort,     // the body ended before its declared length
  http2Failed,
  http2StreamFailed,
  malformedAnswer,
  undecodableBody,
  tlsHandshakeFailed,
  peerCertificateRejected,
  certificateAuthorityUnreadable,
  clientCertificateFailed,
  tlsCipherUnavailable,
  certificateIssuerRejected,
  proxyHandshakeFailed,  // the proxy's own handshake (SOCKS) failed: see `proxyFailure()`
  tooManyRedirects,
  other,
};

// Why a SOCKS proxy's handshake failed.
enum class HttpProxyFailure {
  none,
  socksRequestRejected,   // SOCKS4 reply 91
  socksIdentUnreachable,  // SOCKS4 reply 92
  socksIdentMismatch,     // SOCKS4 reply 93
  socksHostNotResolved,   // no address of the destination for a SOCKS4 proxy
  other,
};

// The HTTP version of the last answer.
enum class HttpAnswerVersion { none, http1_0, http1_1, http2, http3 };

struct HttpTransferOutcome {
  int code = 0;                      // the library's number of the failure; 0 on success
  long status = 0;                   // the last answer's status; 0 when none came
  long httpVersion = 0;              // the library's number of the answer's version
  long proxyConnectStatus = 0;       // the proxy's answer to CONNECT; 0 when none was sent
  long proxyError = 0;               // the library's number of a failed proxy handshake
  long systemError = 0;              // errno of a failed connect, send or receive
  long certificateVerification = 0;  // X509_V_* of the peer's certificate
  long newConnections = 0;           // connections made for the transfer (0: a pooled one was reused)
  std::string errorText = {};        // the library's detail of a failure; empty on success
  std::int64_t bodyBytesSent = 0;      // of the request body, with its chunk framing when sent in chunks
  std::int64_t bodyBytesReceived = 0;  // of the answer's body, as it came over the wire

  // An outcome for a transfer its caller ended (or never started) as `failure`, with the library's
  // number and words for it; `none` is a success.
  static HttpTransferOutcome endedAs(HttpTransferFailure failure);

  bool succeeded() const { return code == 0; }
  HttpTransferFailure failure() const;
  HttpProxyFailure proxyFailure() const;
  HttpAnswerVersion answerVersion() const;
  // The library's short words for `code` ("Timeout was reached"), whatever detail `errorText` holds.
  std::string codeText() const;
};

// The same words for an outcome's `code` kept on its own (a stored failure).
std::string httpTransferCodeText(int code);

}  // namespace platform::http
