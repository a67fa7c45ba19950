#pragma once
// MacOSImageGenerationTransport: carries exactly one image generation or edit request to the model
// service and hands back the raw answer. The request body may stream from a file; the answer is kept
// in memory up to a bound while every received byte also goes to the response capture file (beyond
// the bound the answer lives only in the file). Redirects are never followed: a 3xx is the answer.
// Every other ending is one `ImageGenerationFailure`; a failed transfer carries its evidence (stage,
// byte counts, time taken, error domain chain).
//
//   MacOSImageGenerationTransport transport(multi, clock, kImageGenerationResponseMemoryBytes, std::move(capture));
//   auto answer = co_await transport.send(std::move(request), bodyFile, profile);
//
// `cancel` may be called from any thread, before, during or after `send`, any number of times; a
// cancelled awaiting coroutine cancels the transfer itself. Either way `send` ends with `cancelled`,
// saying whether the request may have reached the service. The transport checks no HTTP status and
// reads no capture file: that is the caller's. One transport serves one `send`.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model_service_values/image_generation_failure.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "platform/http/http_multi.hpp"

namespace wayfern {

// The image executor's bound on the answer kept in memory.
inline constexpr std::int64_t kImageGenerationResponseMemoryBytes = 16'777'216;

struct ImageGenerationTransportResponse {
  long status = 0;  // of the answer, 3xx, 4xx and 5xx included
  std::vector<std::pair<std::string, std::string>> headers = {};  // the answer's fields in their order
  // The whole body, or empty when it outgrew the bound and lives only in the capture file.
  std::string body = {};
  bool bodyOnlyInCaptureFile = false;
};

class MacOSImageGenerationTransport {
 public:
  // `responseFile`, when given, is an open descriptor the transport writes every answer byte to and
  // closes when the transfer ends. `multi` and `clock` outlive the transport.
  MacOSImageGenerationTransport(platform::http::HttpMulti& multi, foundation::Clock& clock,
                                std::int64_t maximumResponseBytes,
                                std::optional<foundation::UniqueDescriptor> responseFile);
  ~MacOSImageGenerationTransport();
  MacOSImageGenerationTransport(const MacOSImageGenerationTransport&) = delete;
  MacOSImageGenerationTransport& operator=(const MacOSImageGenerationTransport&) = delete;

  // `request` holds the method, address, header lines and, when no `bodyFile` is given, the optional
  // in-memory body; its profile is replaced by `configuration` (time-outs, trust, proxy and connection
  // policy are the caller's; redirects are always refused).
  boost::asio::awaitable<std::expected<ImageGenerationTransportResponse, ImageGenerationFailure>> send(
      platform::http::HttpTransferRequest request, std::optional<std::filesystem::path> bodyFile,
      platform::http::HttpClientProfile configuration);

  void cancel();

 private:
  struct State;
  class Delegate;
  platform::http::HttpMulti& multi_;
  std::shared_ptr<State> state_;
};

}  // namespace wayfern
