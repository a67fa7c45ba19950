#include "browser_provider/broker/broker_mode.hpp"

namespace browser_provider {
namespace {

// Until the broker holds native host connections, no target has a live connection: a request is
// refused as a method this broker does not serve, and a client's release finds nothing to give back.
class WithoutHostConnections final : public BrokerRequestHandling, public BrokerHostConnections {
 public:
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> run(const BrokerRequest& request,
                                                                    BrowserConnectionBrokerClientResources&,
                                                                    int) override {
    return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(request.operation));
  }
  std::optional<std::size_t> removeClipboardInstallation(const BrowserConnectionBrokerTarget&, std::string_view,
                                                         std::string_view, std::int64_t) override {
    return std::nullopt;
  }
  void endDebuggerSubscription(const BrowserConnectionBrokerTarget&, std::string_view, BrokerReleaseDeadline) override {}
  void endDownloadSubscription(const BrowserConnectionBrokerTarget&, std::string_view, BrokerReleaseDeadline) override {}
  bool releaseDebuggerLease(const BrowserConnectionBrokerTarget&, std::int64_t, BrokerReleaseDeadline) override {
    return false;
  }
};

}  // namespace

std::expected<void, BrowserProgramFailure> runBrowserConnectionBroker(const platform::Environment& environment,
                                                                      BrokerOutputs outputs) {
  auto settings = brokerSettingsFromEnvironment(environment, BrokerProcessIdentity::current());
  if (!settings) return std::unexpected(std::move(settings.error()));
  WithoutHostConnections connections;
  BrowserConnectionBrokerServer server(std::move(*settings), connections, connections, outputs);
  return server.run();
}

}  // namespace browser_provider
