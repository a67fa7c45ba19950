#pragma once
// Which computer session a call belongs to: one conversation (thread) of one runtime launch, so a new
// launch never reuses an older launch's worker; or the debug console.
#include <cstddef>
#include <functional>
#include <optional>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"

namespace wayfern {

class ComputerProgramSessionKey {
 public:
  struct Runtime {
    AgentRuntimeGeneration generation;
    ThreadID threadID;
    friend bool operator==(const Runtime&, const Runtime&) = default;
  };

  static ComputerProgramSessionKey runtime(AgentRuntimeGeneration generation, ThreadID threadID) {
    return ComputerProgramSessionKey(Runtime{generation, std::move(threadID)});
  }
  static ComputerProgramSessionKey debug() { return ComputerProgramSessionKey(std::nullopt); }

  const std::optional<Runtime>& runtimeThread() const { return runtime_; }

  friend bool operator==(const ComputerProgramSessionKey&, const ComputerProgramSessionKey&) = default;

 private:
  explicit ComputerProgramSessionKey(std::optional<Runtime> runtime) : runtime_(std::move(runtime)) {}
  std::optional<Runtime> runtime_;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::ComputerProgramSessionKey> {
  std::size_t operator()(const wayfern::ComputerProgramSessionKey& key) const noexcept {
    const auto& runtime = key.runtimeThread();
    if (!runtime) return 1;
    const std::size_t generation = std::hash<wayfern::AgentRuntimeGeneration>{}(runtime->generation);
    return generation ^ (std::hash<wayfern::ThreadID>{}(runtime->threadID) + 0x9e3779b97f4a7c15ULL + (generation << 6));
  }
};
