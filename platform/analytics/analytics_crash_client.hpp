#pragma once
// The usage-analytics and crash-report client: what the application hands analytics events and
// crash reports to. Every operation returns at once and never fails towards its caller; what the
// client cannot keep is dropped. Implementations are thread-safe.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"

namespace platform {

// Field name to value; values are strings, integers, finite numbers or booleans.
using AnalyticsParameters = foundation::JsonObject;

// One non-fatal report: its name, its reason text and the call stack it was raised from.
struct NonFatalExceptionModel {
  std::string name;
  std::string reason;
  std::vector<std::uintptr_t> returnAddresses;  // innermost first
  friend bool operator==(const NonFatalExceptionModel&, const NonFatalExceptionModel&) = default;
};

class AnalyticsCrashClient {
 public:
  virtual ~AnalyticsCrashClient() = default;

  // Nothing is kept until collection is switched on (the composition root does it at launch).
  virtual void setAnalyticsCollectionEnabled(bool enabled) = 0;
  virtual void setCrashCollectionEnabled(bool enabled) = 0;

  // Analytics: events belong to the user identifier and carry the user properties set before them.
  virtual void logEvent(std::string_view name, AnalyticsParameters parameters) = 0;
  virtual void setUserID(std::optional<std::string> identifier) = 0;
  virtual void setUserProperty(std::string_view name, std::optional<std::string> value) = 0;

  // Crash reports: the user identifier and custom keys are attached to later reports; log lines are
  // kept with the next report.
  virtual void setCrashUserID(std::string identifier) = 0;
  virtual void setCustomKeys(const std::map<std::string, std::string>& keys) = 0;
  virtual void appendLog(std::string_view line) = 0;
  virtual void recordNonFatal(const NonFatalExceptionModel& model) = 0;
};

// The process's client. The composition root configures it once at launch; until then there is no
// client and callers drop what they would have handed it.
std::shared_ptr<AnalyticsCrashClient> sharedAnalyticsCrashClient();
// Installs the client unless one is configured already; true when it was installed.
bool configureSharedAnalyticsCrashClient(std::shared_ptr<AnalyticsCrashClient> client);
// Replaces the client whatever was there (tests, which start each case with a fresh client);
// returns the previous one.
std::shared_ptr<AnalyticsCrashClient> replaceSharedAnalyticsCrashClient(std::shared_ptr<AnalyticsCrashClient> client);

}  // namespace platform
