#pragma once
// Which Chrome window and tab of which authenticated connection the user's turn came from, decided from
// four independent observations: the application's turn source, the native window it names, the
// process ancestry of each connection's native host, and the extension's own windows and active tab.
// Only connections whose host descends from the source Chrome are asked for their windows.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "browser_provider/service/connections/browser_connection_cache.hpp"
#include "browser_provider/service/owners/browser_call_owner.hpp"
#include "browser_provider/service/source_target/connection_repair_guidance.hpp"
#include "browser_provider/service/source_target/target_evidence.hpp"
#include "browser_provider/targeting/browser_connection_preparation.hpp"
#include "browser_provider/targeting/turn_source/chrome_process_start.hpp"
#include "browser_provider/targeting/turn_source/turn_source_context_client.hpp"
#include "browser_provider/targeting/window_inspection/source_process_ancestry.hpp"

namespace browser_provider {

// What the resolution reads besides the connections; the entry binds the real ones.
struct BrowserSourceTargetReaders {
  using NativeWindowReader = std::function<std::expected<BrowserNativeChromeWindow, BrowserNativeChromeWindowFailure>(
      const BrowserCompanionTurnSource& source)>;
  using AncestryReader =
      std::function<BrowserSourceProcessAncestryObservation(std::int32_t sourceProcess, std::int32_t hostProcess)>;
  using ProcessStartReader = std::function<std::expected<ChromeProcessStart, BrowserProgramFailure>(std::int32_t)>;
  // The installation of a turn source's Chrome; without a source, the default installation's.
  using InstallationReader = std::function<BrowserChromeInstallationEvidence(const BrowserCompanionTurnSource* source)>;
  std::shared_ptr<const BrowserTurnSourceContextReading> turnSources;
  NativeWindowReader nativeWindow;
  AncestryReader ancestry;
  InstallationReader installation;
  ProcessStartReader processStart = readChromeProcessStartEpoch;
};

// The turn-source reasons that mean the turn simply has no source window: nothing for the user to decide.
bool isUndecidedTurnSourceReason(std::string_view reason);

class BrowserSourceTargetResolution final : public BrowserConnectionPreparing, public BrowserCallOwner {
 public:
  BrowserSourceTargetResolution(BrowserSourceTargetReaders readers, std::string runtimeGeneration);

  // The service's cache, which outlives this object's use; set once the service is built.
  void attach(BrowserConnectionCache& cache) { cache_ = &cache; }

  std::expected<std::shared_ptr<const BrowserProgramConnectionSetupRequest>, BrowserProgramFailure>
  prepareConnection(std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view requestID,
                    BrowserProgramInvocationContext& context) override;
  std::expected<BrowserSetupConnectionObservation, BrowserProgramFailure> observeSetupConnection(
      const BrowserProgramConnectionSetupRequest& request, std::string_view method,
      const BrowserProgramJSONValue& observationArguments, BrowserProgramInvocationContext& context,
      std::vector<BrowserProgramJSONValue>& observedConnections) override;
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> resolveSourceTarget(
      BrowserProgramInvocationContext& context, bool repairGuidance,
      const BrowserProgramConnectionSetupRequest* setupRequest) override;
  BrowserProgramJSONValue connectionWaitResult(const BrowserProgramConnectionSetupRequest& request,
                                               const BrowserSetupConnectionNotObserved& outcome,
                                               const std::vector<BrowserProgramJSONValue>& observedConnections,
                                               const BrowserProgramJSONValue& resolvedSourceTarget) override;

  // "browser.connection.prepare" on the ordinary road: the verified result when exactly one window of
  // the source's Chrome matches, else the unresolved result.
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> verifyPreparedConnection(
      BrowserProgramInvocationContext& context);

  // The companion preflight's question: is exactly one authenticated window the source's, on a host under
  // the source Chrome, which did not restart meanwhile? The ready report with the prepared window, or the
  // unresolved result with "status" "needsDiagnosis".
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> verifyCompanionConnection(
      const BrowserCompanionTurnSource& turnSource);

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override;
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue& arguments, std::string_view programSubcallID,
      BrowserProgramInvocationContext& invocation, BrowserConnectionAcquiring& connections) override;

 private:
  struct Inspection;
  BrowserConnectionCache& cache();
  // The inspection's evidence for an unresolved result: a Chrome source's installation read once first.
  BrowserTargetEvidence reportedEvidence(Inspection& inspection);
  std::expected<std::optional<BrowserProgramConnectionSetupRequest>, BrowserProgramFailure> setupRequest(
      const BrowserTurnSourceContextResolution& resolution, bool userInteraction, std::string_view requestID,
      const BrowserProgramToolCallContext& call);
  // The source window of another process or of a Chrome that is not the accepted one, met while preparing.
  BrowserProgramFailure foreignWindowFailure(BrowserNativeChromeWindowFailure failure,
                                             const BrowserCompanionTurnSource& source);
  std::vector<BrowserProgramJSONValue> connectionAncestryEvidence(const BrowserCompanionTurnSource& source,
                                                                  const Inspection& inspection);
  std::expected<void, BrowserProgramFailure> inspectAncestryMatchedConnections(const BrowserNativeChromeWindow& window,
                                                                               Inspection& inspection);
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> resolveRetainedBinding(
      const BrowserCompanionTurnSource& source, const BrowserPreparedChromeWindow& prepared, bool repairGuidance);
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> resolvePreferredTarget(Inspection& inspection,
                                                                                       bool retained,
                                                                                       bool repairGuidance);
  BrowserChromeWindowInspectionCalls inspectionCalls(const CorvaneZurireviBrowserDiscoveryRecord& record);

  BrowserSourceTargetReaders readers_;
  std::string runtimeGeneration_;
  BrowserConnectionCache* cache_ = nullptr;
};

// Whether a call's arguments are exactly {} or {"userInteraction": boolean}; the flag.
std::expected<bool, BrowserProgramFailure> decodePrepareArguments(const BrowserProgramJSONValue& arguments);

}  // namespace browser_provider
