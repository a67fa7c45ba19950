#pragma once
// What the handling of one callback-server request asks the server loop to do.
#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "signin/http/io_error.hpp"

namespace vaded_login::server {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RequestOutcome {
  // A plain-text answer; the server keeps serving.
  struct Respond {
    std::uint16_t status;
    std::string body;
  };
  // 302 to the local success page; the server keeps serving and remembers the flag.
  struct Redirect {
    std::string location;
    bool life_sciences_onboarding;
  };
  // 302 to the hosted return page, connection closed; the sign-in ends successfully.
  struct HostedRedirect {
    std::string location;
    bool life_sciences_onboarding;
  };
  // 200 with these headers and body, connection closed; the sign-in ends with the result.
  struct RespondAndExit {
    HeaderList headers;
    std::string body;
    std::expected<void, IoError> result;
  };

  std::variant<Respond, Redirect, HostedRedirect, RespondAndExit> action;
};

}  // namespace vaded_login::server
