#include "platform/analytics/analytics_crash_client.hpp"

#include <atomic>

namespace platform {
namespace {

// Constant-initialised, so it outlives every object that reaches it while the process ends.
constinit std::atomic<std::shared_ptr<AnalyticsCrashClient>> sharedClient;

}  // namespace

std::shared_ptr<AnalyticsCrashClient> sharedAnalyticsCrashClient() { return sharedClient.load(); }

bool configureSharedAnalyticsCrashClient(std::shared_ptr<AnalyticsCrashClient> client) {
  std::shared_ptr<AnalyticsCrashClient> none;
  return sharedClient.compare_exchange_strong(none, std::move(client));
}

std::shared_ptr<AnalyticsCrashClient> replaceSharedAnalyticsCrashClient(std::shared_ptr<AnalyticsCrashClient> client) {
  return sharedClient.exchange(std::move(client));
}

}  // namespace platform
