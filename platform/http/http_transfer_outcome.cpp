#include "platform/http/http_transfer_outcome.hpp"

#include <curl/curl.h>

#include <utility>

namespace platform::http {
namespace {

// Each failure a caller tells apart, with the library's code for it.
constexpr std::pair<HttpTransferFailure, CURLcode> kLibraryCodes[] = {
    {HttpTransferFailure::none, CURLE_OK},
    {HttpTransferFailure::cancelled, CURLE_ABORTED_BY_CALLBACK},
    {HttpTransferFailure::timedOut, CURLE_OPERATION_TIMEDOUT},
    {HttpTransferFailure::unsupportedScheme, CURLE_UNSUPPORTED_PROTOCOL},
    {HttpTransferFailure::malformedURL, CURLE_URL_MALFORMAT},
    {HttpTransferFailure::hostNotFound, CURLE_COULDNT_RESOLVE_HOST},
    {HttpTransferFailure::proxyNotFound, CURLE_COULDNT_RESOLVE_PROXY},
    {HttpTransferFailure::connectFailed, CURLE_COULDNT_CONNECT},
    {HttpTransferFailure::sendFailed, CURLE_SEND_ERROR},
    {HttpTransferFailure::receiveFailed, CURLE_RECV_ERROR},
    {HttpTransferFailure::nothingReceived, CURLE_GOT_NOTHING},
    {HttpTransferFailure::bodyCutShort, CURLE_PARTIAL_FILE},
    {HttpTransferFailure::http2Failed, CURLE_HTTP2},
    {HttpTransferFailure::http2StreamFailed, CURLE_HTTP2_STREAM},
    {HttpTransferFailure::malformedAnswer, CURLE_WEIRD_SERVER_REPLY},
    {HttpTransferFailure::undecodableBody, CURLE_BAD_CONTENT_ENCODING},
    {HttpTransferFailure::tlsHandshakeFailed, CURLE_SSL_CONNECT_ERROR},
    {HttpTransferFailure::peerCertificateRejected, CURLE_PEER_FAILED_VERIFICATION},
    {HttpTransferFailure::certificateAuthorityUnreadable, CURLE_SSL_CACERT_BADFILE},
    {HttpTransferFailure::clientCertificateFailed, CURLE_SSL_CERTPROBLEM},
    {HttpTransferFailure::tlsCipherUnavailable, CURLE_SSL_CIPHER},
    {HttpTransferFailure::certificateIssuerRejected, CURLE_SSL_ISSUER_ERROR},
    {HttpTransferFailure::proxyHandshakeFailed, CURLE_PROXY},
    {HttpTransferFailure::tooManyRedirects, CURLE_TOO_MANY_REDIRECTS},
    // Ended by the caller for a reason of no case of its own: the library's generic failure.
    {HttpTransferFailure::other, CURLE_FAILED_INIT},
};

}  // namespace

HttpTransferOutcome HttpTransferOutcome::endedAs(HttpTransferFailure failure) {
  HttpTransferOutcome outcome;
  for (const auto& [known, code] : kLibraryCodes) {
    if (known == failure) outcome.code = code;
  }
  if (outcome.code != CURLE_OK) outcome.errorText = outcome.codeText();
  return outcome;
}

HttpTransferFailure HttpTransferOutcome::failure() const {
  for (const auto& [known, libraryCode] : kLibraryCodes) {
    if (known != HttpTransferFailure::other && libraryCode == code) return known;
  }
  return HttpTransferFailure::other;
}

HttpProxyFailure HttpTransferOutcome::proxyFailure() const {
  switch (proxyError) {
    case CURLPX_OK: return HttpProxyFailure::none;
    case CURLPX_REQUEST_FAILED: return HttpProxyFailure::socksRequestRejected;
    case CURLPX_IDENTD: return HttpProxyFailure::socksIdentUnreachable;
    case CURLPX_IDENTD_DIFFER: return HttpProxyFailure::socksIdentMismatch;
    case CURLPX_RESOLVE_HOST: return HttpProxyFailure::socksHostNotResolved;
    default: return HttpProxyFailure::other;
  }
}

HttpAnswerVersion HttpTransferOutcome::answerVersion() const {
  switch (httpVersion) {
    case CURL_HTTP_VERSION_1_0: return HttpAnswerVersion::http1_0;
    case CURL_HTTP_VERSION_1_1: return HttpAnswerVersion::http1_1;
    case CURL_HTTP_VERSION_2_0: return HttpAnswerVersion::http2;
    case CURL_HTTP_VERSION_3: return HttpAnswerVersion::http3;
    default: return HttpAnswerVersion::none;
  }
}

std::string HttpTransferOutcome::codeText() const { return httpTransferCodeText(code); }

std::string httpTransferCodeText(int code) { return curl_easy_strerror(static_cast<CURLcode>(code)); }

}  // namespace platform::http
