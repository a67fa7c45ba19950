#include "app/agent_tools/image_generation/transport/image_transfer_evidence.hpp"

#include <algorithm>
#include <cstring>

namespace wayfern {
namespace {

constexpr std::size_t kListedUnderlyingErrors = 4;

std::string_view urlLoadingDescription(std::int64_t code) {
  switch (code) {
    case -999: return "The transfer was cancelled.";
    case -1001: return "The request timed out.";
    case -1002: return "The address is not supported.";
    case -1003: return "The server's host name could not be found.";
    case -1004: return "Could not connect to the server.";
    case -1005: return "The network connection was lost.";
    case -1006: return "The host name could not be looked up.";
    case -1009: return "The computer is not connected to a network.";
    case -1011: return "The server gave a bad answer.";
    case -1017: return "The server's answer could not be read.";
    case -1200: return "A secure connection to the server could not be made.";
    case -1202: return "The server's certificate is not trusted.";
    default: return "The transfer failed.";
  }
}

}  // namespace

std::string_view imageTransferStage(const ImageTransferCounts& counts) {
  if (counts.httpStatus) return "receivingResponse";
  if (counts.expectedSendBytes >= 1 && counts.sentBytes >= counts.expectedSendBytes) return "waitingForResponse";
  if (counts.sentBytes >= 1) return "uploading";
  return "requestDispatched";
}

std::optional<std::string> imageTransferErrorDescription(const ImageTransferError& error) {
  if (error.domain == kURLLoadingErrorDomain) return std::string(urlLoadingDescription(error.code));
  if (error.domain == kPOSIXErrorDomain) return std::string(std::strerror(static_cast<int>(error.code)));
  return std::nullopt;
}

foundation::JsonObject imageTransferEvidence(const ImageTransferCounts& counts, const std::vector<ImageTransferError>& chain) {
  const ImageTransferError ended = chain.empty() ? ImageTransferError{std::string(kURLLoadingErrorDomain), -1} : chain.front();
  const auto elapsed = std::max(counts.elapsed, std::chrono::steady_clock::duration::zero());
  foundation::JsonObject evidence{
      {"stage", foundation::Json(imageTransferStage(counts))},
      {"errorDomain", foundation::Json(ended.domain)},
      {"elapsedMilliseconds",
       foundation::Json(static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()))},
      {"bytesSent", foundation::Json(counts.sentBytes)},
      {"bytesReceived", foundation::Json(std::max(counts.deliveredBytes, counts.networkReceivedBytes))},
      {"bytesDeliveredToApp", foundation::Json(counts.deliveredBytes)},
      {"responseHeadersReceived", foundation::Json(counts.httpStatus.has_value())},
  };
  if (counts.expectedSendBytes >= 0) evidence.emplace("bytesExpectedToSend", foundation::Json(counts.expectedSendBytes));
  if (counts.httpStatus) evidence.emplace("httpStatus", foundation::Json(static_cast<std::int64_t>(*counts.httpStatus)));
  if (auto description = imageTransferErrorDescription(ended)) evidence.emplace("transportDescription", foundation::Json(*description));
  foundation::JsonArray underlying;
  for (std::size_t index = 1; index < chain.size() && underlying.size() < kListedUnderlyingErrors; ++index) {
    underlying.emplace_back(foundation::JsonObject{{"domain", foundation::Json(chain[index].domain)},
                                            {"code", foundation::Json(chain[index].code)}});
  }
  if (!underlying.empty()) evidence.emplace("underlyingErrors", foundation::Json(std::move(underlying)));
  return evidence;
}

}  // namespace wayfern
