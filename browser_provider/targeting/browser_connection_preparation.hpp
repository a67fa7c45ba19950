#pragma once
// Connection preparation and the turn's source window, as the call routing and the connection-setup
// interaction see them: whether a call needs the user to set up the browser connection, whether the
// connection the setup is about has arrived, where the turn's Chrome window is, and what a program gets
// back when the connection never came. The browser service implements it (CorvaneZurireviBrowserService);
// the provider without a browser connection uses UnbuiltBrowserService.
//
// The value types named here belong to their own folders (the JSON value and failures to values/, the invocation
// context to page_state/, the setup request to approvals/connection_setup/); this header only declares them, so that
// the interface does not pull their headers into every caller. All of them live in namespace
// browser_provider.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace browser_provider {

class BrowserProgramJSONValue;
class BrowserProgramFailure;
class BrowserProgramInvocationContext;
class BrowserProgramConnectionSetupRequest;

// One look for the connection a setup request is about.
enum class BrowserSetupConnectionObservation {
  notYet,      // no matching connection yet: look again while the watch lasts
  exactlyOne,  // the connection is there: the call proceeds
  otherwise,   // several matches, or the turn's source is gone: the watch ends and the call proceeds
};

// A watch that ended without the connection: ("targetConnectionObservationTimedOut", "timedOut") or
// ("targetConnectionNotObserved", "singleObservation").
struct BrowserSetupConnectionNotObserved {
  std::string code;
  std::string reason;
  bool operator==(const BrowserSetupConnectionNotObserved&) const = default;
};

class BrowserConnectionPreparing {
 public:
  virtual ~BrowserConnectionPreparing() = default;

  // A setup request when "browser.connection.prepare" needs the user to confirm a setup; null for that
  // method when no setup is needed, and null for every other method.
  virtual std::expected<std::shared_ptr<const BrowserProgramConnectionSetupRequest>, BrowserProgramFailure>
  prepareConnection(std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view requestID,
                    BrowserProgramInvocationContext& context) = 0;

  // One look. `observedConnections` is emptied first and then holds the issue objects of the look's
  // connection refresh, which a not-observed answer reports to the program; each look replaces the
  // previous one's, so a long wait reports the latest state, not every poll's.
  virtual std::expected<BrowserSetupConnectionObservation, BrowserProgramFailure> observeSetupConnection(
      const BrowserProgramConnectionSetupRequest& request, std::string_view method,
      const BrowserProgramJSONValue& observationArguments, BrowserProgramInvocationContext& context,
      std::vector<BrowserProgramJSONValue>& observedConnections) = 0;

  // The source-target evidence of the turn's Chrome window. `repairGuidance` asks for the steps that
  // would repair an unresolved target; `setupRequest` is the setup in progress, when there is one.
  virtual std::expected<BrowserProgramJSONValue, BrowserProgramFailure> resolveSourceTarget(
      BrowserProgramInvocationContext& context, bool repairGuidance,
      const BrowserProgramConnectionSetupRequest* setupRequest) = 0;

  // What "browser.connection.prepare" returns to the program after a watch that did not see the target.
  virtual BrowserProgramJSONValue connectionWaitResult(const BrowserProgramConnectionSetupRequest& request,
                                                       const BrowserSetupConnectionNotObserved& outcome,
                                                       const std::vector<BrowserProgramJSONValue>& observedConnections,
                                                       const BrowserProgramJSONValue& resolvedSourceTarget) = 0;
};

}  // namespace browser_provider
