#include "app/browser_integration/owned_runtime/broker/broker_readiness.hpp"

#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {

BrokerReadinessLine::Progress BrokerReadinessLine::append(std::span<const char> bytes) {
  buffer_.append(bytes.data(), bytes.size());
  if (buffer_.size() > kBrokerReadinessMaximumBytes) return Progress::invalid;
  const auto newline = buffer_.find('\n');
  if (newline == std::string::npos) return Progress::incomplete;
  // Output that followed the line before it was read makes it invalid.
  return newline + 1 == buffer_.size() ? Progress::complete : Progress::invalid;
}

bool isBrokerReadiness(std::string_view line, std::string_view generation) {
  if (line.empty() || line.back() != '\n' || line.find('\n') + 1 != line.size()) return false;
  const auto parsed = foundation::readJson(line);
  if (!parsed) return false;
  const auto* object = parsed->ifObject();
  if (!object || object->size() != 3) return false;
  const auto* kind = parsed->findString("kind");
  const auto* brokerGeneration = parsed->findString("brokerGeneration");
  const auto* version = parsed->find("version");
  if (!kind || !brokerGeneration || !version) return false;
  const auto* integer = version->ifInteger();
  return *kind == "broker-ready" && integer && *integer == 1 && *brokerGeneration == generation;
}

}  // namespace wayfern
