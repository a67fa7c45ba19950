#pragma once
// The browser connection preparation relay as the hosts' tests see it: every call, in order, as
// "register:<activation>" or "cancel:<activation>". An in-process interface: no boundary to test across.
#include <string>
#include <vector>

#include "app/companion/host/companion_browser_connection_preparing.hpp"

namespace wayfern::companion_host_testing {

class RecordingPreparationRelay final : public CompanionBrowserConnectionPreparing {
 public:
  void registerSource(const AgentCompanionSubmissionSource& source) override {
    calls.push_back("register:" + source.activationID.rawValue.lowercaseText());
  }
  void cancel(const CompanionActivationID& activationID) override {
    calls.push_back("cancel:" + activationID.rawValue.lowercaseText());
  }

  std::vector<std::string> calls;
};

}  // namespace wayfern::companion_host_testing
