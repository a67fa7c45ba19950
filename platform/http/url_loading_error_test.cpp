// The URL-loading codes of the ends callers make, and of failures without a code of their own; those of
// transfers that really ran are checked beside their outcomes (http_transfer_outcome_test.cpp).
#include "platform/http/url_loading_error.hpp"

#include <gtest/gtest.h>

#include "platform/http/http_transfer_outcome.hpp"

namespace wayfern {
namespace {

using platform::http::HttpTransferFailure;
using platform::http::HttpTransferOutcome;

TEST(URLLoadingError, EndsCallersMakeAndFailuresWithoutACodeOfTheirOwn) {
  const std::pair<HttpTransferFailure, std::int64_t> cases[] = {
      {HttpTransferFailure::cancelled, URLLoadingError::cancelled},
      {HttpTransferFailure::hostNotFound, URLLoadingError::cannotFindHost},
      {HttpTransferFailure::proxyNotFound, URLLoadingError::cannotFindHost},
      {HttpTransferFailure::undecodableBody, URLLoadingError::cannotParseResponse},
      {HttpTransferFailure::tlsHandshakeFailed, URLLoadingError::secureConnectionFailed},
      {HttpTransferFailure::tooManyRedirects, URLLoadingError::unknown},
      {HttpTransferFailure::other, URLLoadingError::unknown},
  };
  for (const auto& [failure, code] : cases) {
    EXPECT_EQ(URLLoadingError::fromTransferOutcome(HttpTransferOutcome::endedAs(failure)).code, code) << code;
  }
}

}  // namespace
}  // namespace wayfern
