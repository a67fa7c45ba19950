#pragma once
// The application's one relay that prepares a browser connection for each companion sitting on a
// supported browser: a started host registers its submission source, and every path that ends the host
// cancels its activation's entry. Shared by all hosts; main thread only; neither call fails.
#include "app/shared_values/companion_activation_id.hpp"
#include "app/shared_values/agent_submission_source.hpp"

namespace wayfern {

class CompanionBrowserConnectionPreparing {
 public:
  virtual ~CompanionBrowserConnectionPreparing() = default;
  // Records an entry for the source's activation unless one exists or the source is no supported browser.
  virtual void registerSource(const AgentCompanionSubmissionSource& source) = 0;
  // Cancels and removes the activation's entry, if any.
  virtual void cancel(const CompanionActivationID& activationID) = 0;
};

}  // namespace wayfern
