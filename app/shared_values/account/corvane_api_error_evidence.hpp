#pragma once
// The account service's refusal as its error envelope states it: the business code and the message.
// The API client keeps at most the first 512 characters of the message.
#include <cstdint>
#include <string>

namespace wayfern {

struct CorvaneAPIErrorEvidence {
  std::int64_t code = 0;
  std::string message;
  friend bool operator==(const CorvaneAPIErrorEvidence&, const CorvaneAPIErrorEvidence&) = default;
};

}  // namespace wayfern
