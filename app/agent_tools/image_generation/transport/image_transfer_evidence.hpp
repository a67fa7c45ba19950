#pragma once
// The evidence a failed image transfer carries to the model: how far it got (stage), what moved, how
// long it ran and the chain of errors that ended it. Built from counts and codes only: no address,
// header or detail text of the failure goes into it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"

namespace wayfern {

// The error domains the evidence names.
inline constexpr std::string_view kURLLoadingErrorDomain = "URLLoading";
inline constexpr std::string_view kPOSIXErrorDomain = "POSIX";
inline constexpr std::string_view kTransferLibraryErrorDomain = "libcurl";

struct ImageTransferError {
  std::string domain;
  std::int64_t code = 0;
};

struct ImageTransferCounts {
  std::optional<long> httpStatus = std::nullopt;  // the latest status seen, none before response headers
  std::int64_t sentBytes = 0;
  std::int64_t expectedSendBytes = -1;  // -1 while no size is known
  std::int64_t deliveredBytes = 0;      // answer bytes the transport took
  std::int64_t networkReceivedBytes = 0;
  std::chrono::steady_clock::duration elapsed{};
};

// "receivingResponse" once a status is known, "waitingForResponse" when the whole known body went
// out, "uploading" after part of it, "requestDispatched" before any byte.
std::string_view imageTransferStage(const ImageTransferCounts& counts);

// The evidence object; `chain` is the error that ended the transfer followed by its underlying
// errors, of which the first four are listed.
foundation::JsonObject imageTransferEvidence(const ImageTransferCounts& counts, const std::vector<ImageTransferError>& chain);

// The fixed description of an error of the URL-loading or POSIX domain; nothing for other domains.
std::optional<std::string> imageTransferErrorDescription(const ImageTransferError& error);

}  // namespace wayfern
