#pragma once
// The Stop hooks a launch gives the runtime as session flags ("-c hooks.Stop=[{hooks=[{type=\"command\",
// async=false,timeout=15,command=\"...\"}]}]"), and "hooks/list" over them: each hook with its key,
// the SHA-256 of its command as its current hash, and its trust status read from the user layer's
// hooks.state."<key>".trusted_hash ("trusted" when it holds the current hash, "modified" when it holds
// another, "untrusted" without one).
#include <string>
#include <vector>

#include "foundation/json/json.hpp"

namespace stand_in {

struct SessionStopHook {
  static constexpr int kDefaultTimeoutSeconds = 600;
  std::string command;
  bool async = false;
  int timeoutSeconds = kDefaultTimeoutSeconds;  // its table's "timeout"; it is ended when that has passed
  friend bool operator==(const SessionStopHook&, const SessionStopHook&) = default;
};

// The command hooks of every "hooks.Stop=" value that follows a "-c", in order; others are skipped.
std::vector<SessionStopHook> sessionStopHooks(const std::vector<std::string>& arguments);

// "trusted", "modified" or "untrusted": the trust the user layer gives the hook at `index` of `hooks`.
std::string stopHookTrustStatus(const std::vector<SessionStopHook>& hooks, std::size_t index,
                                const foundation::Json& userLayer);

// The result of "hooks/list" for the request's parameters; `userLayer` is the user layer's config.
foundation::Json listedHooks(const std::vector<SessionStopHook>& hooks, const foundation::Json& userLayer,
                             const foundation::Json& params);

}  // namespace stand_in
