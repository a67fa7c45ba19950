#pragma once
// The observation of one forwarded request: what it is (thread, turn, model), how far it got, the
// bytes each way, the event types seen upstream and delivered downstream, and the upstream's error.
// It never changes a byte and keeps only bounded buffers; `finish` gives the record to write, if any.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "relay/diagnostics/relay_request_diagnostic.hpp"
#include "relay/diagnostics/relay_sse_type_probe.hpp"
#include "relay/routing/header_list.hpp"

namespace relay {

class RelayRequestObservation {
 public:
  // `secrets`: the request's "Authorization" value and its route's access token, which redaction removes.
  RelayRequestObservation(const HeaderList& inbound, std::vector<std::string> secrets);

  void observeModel(std::string_view body);
  void roundTripFailed(std::string_view service, std::string_view upstream, std::string_view failure);
  void roundTripAnswered(std::string_view service, std::string_view upstream, int status, const HeaderList& headers);
  void upstreamRead(std::string_view bytes);
  void upstreamEnded();
  void upstreamReadFailed(std::string_view failure);
  void downstreamWritten(std::string_view bytes);
  void downstreamWriteFailed(std::string_view failure);
  std::optional<RelayRequestDiagnostic> finish(bool requestCancelled);

  // The text when it can stand in a record as an identifier, else empty.
  std::string identifier(std::string_view text) const;

 private:
  std::string clean(std::string_view text, std::size_t limit);
  std::string errorCode(const std::string& rawValue);
  void inspectFrame();
  void handleEventType(const std::string& type);
  void inspectErrorBody();

  RelayRequestDiagnostic record_;
  std::vector<std::string> secrets_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  bool eventStream_ = false;
  std::string frame_;
  std::size_t lineLength_ = 0;
  bool skippingFrame_ = false;
  RelaySSETypeProbe upstreamProbe_;
  RelaySSETypeProbe deliveryProbe_;
  std::string identifiedType_;  // the event type `record_.lastEventType` was made from
  bool typeIdentified_ = false;
  std::string deliveredTerminal_;
  bool frameDecodeFailed_ = false;
  std::string errorBody_;
  bool errorBodyAbandoned_ = false;
};

}  // namespace relay
