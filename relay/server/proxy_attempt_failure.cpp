#include "relay/server/proxy_attempt_failure.hpp"

#include "platform/proxy/proxy_text.hpp"

namespace relay {

ProxyAttemptFailure proxyAttemptFailure(const platform::http::HttpTransferOutcome& outcome, bool httpsProxy) {
  using platform::proxy::RouteFailure;
  const long connectCode = outcome.proxyConnectStatus;
  if (connectCode != 0 && connectCode != 200) {
    return {RouteFailure::connectRejected, false,
            "proxy CONNECT rejected: " + platform::proxy::httpStatusText(static_cast<int>(connectCode))};
  }
  using platform::http::HttpProxyFailure;
  using platform::http::HttpTransferFailure;
  switch (outcome.failure()) {
    case HttpTransferFailure::cancelled:
      return {RouteFailure::cancelled};
    case HttpTransferFailure::proxyNotFound:
    case HttpTransferFailure::hostNotFound:
      return {RouteFailure::nameNotFound};
    case HttpTransferFailure::connectFailed:
    case HttpTransferFailure::sendFailed:
    case HttpTransferFailure::receiveFailed:
      return {RouteFailure::connectionFailed};
    case HttpTransferFailure::timedOut:
      return {RouteFailure::timedOut};
    case HttpTransferFailure::nothingReceived:
      return {RouteFailure::endOfInput};
    case HttpTransferFailure::proxyHandshakeFailed: {
      switch (outcome.proxyFailure()) {
        case HttpProxyFailure::socksIdentUnreachable:
          return {RouteFailure::socks4Unreachable, false, "SOCKS4 proxy could not reach destination"};
        case HttpProxyFailure::socksRequestRejected:
          return {RouteFailure::socksFailed, false, "SOCKS connection failed (reply 91)"};
        case HttpProxyFailure::socksIdentMismatch:
          return {RouteFailure::socksFailed, false, "SOCKS connection failed (reply 93)"};
        case HttpProxyFailure::socksHostNotResolved:
          return {RouteFailure::nameNotFound, false, "no IPv4 address"};
        default:
          return {RouteFailure::socksFailed, false, "SOCKS connection failed"};
      }
    }
    case HttpTransferFailure::peerCertificateRejected:
    case HttpTransferFailure::tlsHandshakeFailed:
    case HttpTransferFailure::clientCertificateFailed:
    case HttpTransferFailure::certificateIssuerRejected:
      // A CONNECT already answered means the proxy's own handshake was over.
      return {RouteFailure::tlsRefused, httpsProxy && connectCode == 0};
    default:
      return {RouteFailure::other};
  }
}

}  // namespace relay
