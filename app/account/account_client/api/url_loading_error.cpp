#include "app/account/account_client/api/url_loading_error.hpp"

#include <curl/curl.h>

namespace wayfern {
namespace {

std::int64_t urlLoadingCodeOf(CURLcode result) {
  switch (result) {
    case CURLE_ABORTED_BY_CALLBACK: return URLLoadingError::cancelled;
    case CURLE_OPERATION_TIMEDOUT: return URLLoadingError::timedOut;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return URLLoadingError::unsupportedURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return URLLoadingError::cannotFindHost;
    case CURLE_COULDNT_CONNECT: return URLLoadingError::cannotConnectToHost;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return URLLoadingError::networkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING: return URLLoadingError::cannotParseResponse;
    case CURLE_SSL_CONNECT_ERROR: return URLLoadingError::secureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: return URLLoadingError::serverCertificateUntrusted;
    default: return URLLoadingError::unknown;
  }
}

}  // namespace

URLLoadingError URLLoadingError::fromTransferResult(int curlCode) {
  const auto result = static_cast<CURLcode>(curlCode);
  return URLLoadingError{urlLoadingCodeOf(result), curl_easy_strerror(result)};
}

}  // namespace wayfern
