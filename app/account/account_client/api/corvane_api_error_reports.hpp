#pragma once
// The non-fatal error reports of the account API client. They carry the request's path (never its
// query, which holds the device identifier), the method, codes and the service's texts; every text is
// redacted on the error-reporting queue before it leaves the application.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/url_loading_error.hpp"
#include "app/shared_values/account/corvane_client_failure.hpp"
#include "app/shared_values/account/corvane_response_decoding_failure.hpp"

namespace wayfern {

struct ReportableError;

// A URL-loading failure as error reporting sees it; a cancellation is an expected outcome.
ReportableError urlLoadingReportableError(const URLLoadingError& error);

// Hands one report straight to the error-reporting queue: its detail and category are produced when the
// queue runs it, with the call stack of the caller's caller.
void submitNonFatalReport(std::string operationName, std::optional<std::string> identifier, std::int64_t code,
                          std::function<std::string()> detail, std::function<std::string()> category,
                          std::map<std::string, std::string> attributes);

// "corvane_api_transport" with "path" and "method"; a cancellation is not recorded.
void recordCorvaneTransportFailure(const URLLoadingError& error, std::string_view path, std::string_view method);
// "corvane_api_decode" with "path" and "method".
void recordCorvaneDecodingFailure(const CorvaneResponseDecodingFailure& failure, std::string_view path,
                                  std::string_view method);
// "corvane_api"/"http_rejected": code the status, reason the whole body read as UTF-8.
void submitCorvaneHTTPRejectedReport(std::int64_t statusCode, std::string_view body, std::string_view path,
                                     std::string_view method);
// "corvane_api"/"business_rejected": code 1, reason the whole message, "resource" and "business_code".
void submitCorvaneBusinessRejectedReport(CorvaneResource resource, std::int64_t businessCode, std::string_view message);
// "corvane_api" with "operation" = `operation`, for the failures not recorded where they arose.
void recordCorvaneOperationFailure(const CorvaneClientFailure& failure, std::string_view operation);

}  // namespace wayfern
