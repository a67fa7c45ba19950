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
  switch (outcome.code) {
    case CURLE_ABORTED_BY_CALLBACK:
      return {RouteFailure::cancelled};
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
      return {RouteFailure::nameNotFound};
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return {RouteFailure::connectionFailed};
    case CURLE_OPERATION_TIMEDOUT:
      return {RouteFailure::timedOut};
    case CURLE_GOT_NOTHING:
      return {RouteFailure::endOfInput};
    case CURLE_PROXY: {
      switch (outcome.proxyError) {
        case CURLPX_IDENTD:
          return {RouteFailure::socks4Unreachable, false, "SOCKS4 proxy could not reach destination"};
        case CURLPX_REQUEST_FAILED:
          return {RouteFailure::socksFailed, false, "SOCKS connection failed (reply 91)"};
        case CURLPX_IDENTD_DIFFER:
          return {RouteFailure::socksFailed, false, "SOCKS connection failed (reply 93)"};
        case CURLPX_RESOLVE_HOST:
          return {RouteFailure::nameNotFound, false, "no IPv4 address"};
        default:
          return {RouteFailure::socksFailed, false, "SOCKS connection failed"};
      }
    }
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
      // A CONNECT already answered means the proxy's own handshake was over.
      return {RouteFailure::tlsRefused, httpsProxy && connectCode == 0};
    default:
      return {RouteFailure::other};
  }
}

}  // namespace relay
