#pragma once
// What the view-image executor asks of the model service's vision route: one POST of a request body
// with the account's current credential, the body at most 20 MiB and the answer read up to 2 MiB. The
// binding to the account implements it (app/agent_tools/computer_use).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

inline constexpr std::size_t kVisionRequestBodyLimit = 20'971'520;
inline constexpr std::size_t kVisionResponseBodyLimit = 2'097'152;

struct VisionRouteExchangeFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, responseInvalid, requestTooLarge, responseTooLarge, transport, responseNotHTTP,
                               rejected, credentialUnavailable);
  Case kind = Case::responseInvalid;
  std::int64_t value = 0;  // the limit, or the URL-loading error code
  std::optional<foundation::JsonObject> rejection;  // what the model may see of the refusal
};

class VisionRouteExchanging {
 public:
  virtual ~VisionRouteExchanging() = default;

  // The answer body of a successful exchange; `credentialUnavailable`, before anything is sent, when
  // there is no credential to use.
  virtual boost::asio::awaitable<std::expected<std::string, VisionRouteExchangeFailure>> post(
      std::string endpoint, const foundation::Json& body) = 0;
};

}  // namespace wayfern
