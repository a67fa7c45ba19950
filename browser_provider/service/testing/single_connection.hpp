#pragma once
// For tests: the connection every target is acquired as, on a given broker client, with the targets
// asked for and an optional refusal.
#include <memory>
#include <optional>
#include <vector>

#include "browser_provider/service/owners/browser_call_owner.hpp"

namespace browser_provider::testing {

class SingleConnection final : public BrowserConnectionAcquiring {
 public:
  SingleConnection(std::shared_ptr<CorvaneZurireviBrowserConnection> connection,
                   std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker)
      : connection_(std::move(connection)), broker_(std::move(broker)) {}

  std::expected<std::shared_ptr<CorvaneZurireviBrowserConnection>, BrowserProgramFailure> acquireCachedConnection(
      const BrowserConnectionBrokerTarget& target) override {
    asked.push_back(target);
    if (refusal) return std::unexpected(*refusal);
    return connection_;
  }
  CorvaneZurireviBrowserConnectionBrokerClient& brokerClient() override { return *broker_; }

  std::vector<BrowserConnectionBrokerTarget> asked;
  std::optional<BrowserProgramFailure> refusal;

 private:
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection_;
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker_;
};

}  // namespace browser_provider::testing
