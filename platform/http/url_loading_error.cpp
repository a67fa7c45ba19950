#include "platform/http/url_loading_error.hpp"

#include "platform/http/http_transfer_outcome.hpp"

namespace wayfern {
namespace {

using platform::http::HttpTransferFailure;

std::int64_t urlLoadingCodeOf(HttpTransferFailure failure) {
  switch (failure) {
    case HttpTransferFailure::cancelled: return URLLoadingError::cancelled;
    case HttpTransferFailure::timedOut: return URLLoadingError::timedOut;
    case HttpTransferFailure::unsupportedScheme:
    case HttpTransferFailure::malformedURL: return URLLoadingError::unsupportedURL;
    case HttpTransferFailure::hostNotFound:
    case HttpTransferFailure::proxyNotFound: return URLLoadingError::cannotFindHost;
    case HttpTransferFailure::connectFailed: return URLLoadingError::cannotConnectToHost;
    case HttpTransferFailure::sendFailed:
    case HttpTransferFailure::receiveFailed:
    case HttpTransferFailure::nothingReceived:
    case HttpTransferFailure::bodyCutShort:
    case HttpTransferFailure::http2Failed:
    case HttpTransferFailure::http2StreamFailed: return URLLoadingError::networkConnectionLost;
    case HttpTransferFailure::malformedAnswer:
    case HttpTransferFailure::undecodableBody: return URLLoadingError::cannotParseResponse;
    case HttpTransferFailure::tlsHandshakeFailed: return URLLoadingError::secureConnectionFailed;
    case HttpTransferFailure::peerCertificateRejected:
    case HttpTransferFailure::certificateAuthorityUnreadable: return URLLoadingError::serverCertificateUntrusted;
    default: return URLLoadingError::unknown;
  }
}

}  // namespace

URLLoadingError URLLoadingError::fromTransferOutcome(const platform::http::HttpTransferOutcome& outcome) {
  return URLLoadingError{urlLoadingCodeOf(outcome.failure()), outcome.codeText()};
}

}  // namespace wayfern
