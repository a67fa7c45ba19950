#pragma once
// What the agent runtime is told of the connection broker of its generation.
#include <string>

namespace wayfern {

struct MacOSOwnedBrowserBrokerBinding {
  std::string socketPath;  // "broker.sock" in the generation directory
  std::string nonce;       // lowercase UUID text; clients present it to the broker
  std::string generation;  // the runtime generation in lowercase UUID text

  friend bool operator==(const MacOSOwnedBrowserBrokerBinding&, const MacOSOwnedBrowserBrokerBinding&) = default;
};

}  // namespace wayfern
