// The extension settings handle over the stand-in runtime through the real bus. A refresh of 50 skills
// and 20 MCP servers (both reads, parsed and sorted, the state published) beside the same two requests
// sent bare; and a burst of 1,000 MCP start-up status notifications, from the runtime's pipe to the one
// debounced pass it costs, in process CPU beside the same burst drained by a bare channel.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"

namespace {

using namespace std::chrono_literals;

constexpr int kBurst = 1'000;

double processCpuMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Two cues: "model/list" reports every server starting, "permissionProfile/list" every server ready.
std::string burstRules() {
  std::string rules;
  for (const auto& [cue, status] : {std::pair{"model/list", "starting"}, std::pair{"permissionProfile/list", "ready"}}) {
    std::string actions = R"({"op": "respond"})";
    for (int index = 0; index < kBurst; ++index) {
      actions += R"(,{"op": "notify", "method": "mcpServer/startupStatus/updated", "params": {"name": "server-)" +
                 std::to_string(index) + R"(", "status": ")" + status + R"("}})";
    }
    rules += std::string(rules.empty() ? "" : ",") + R"({"on": "request", "method": ")" + cue + R"(", "do": [)" +
             actions + "]}";
  }
  return rules;
}

class ExtensionSession : public wayfern::testing::ExtensionSettingsHandleFixture {
 public:
  // `scenario` of the agent home the session runs with.
  explicit ExtensionSession(const std::function<std::string(const std::filesystem::path&)>& scenario) {
    startWith(scenario(home()));
  }
  void TestBody() override {}

  double refreshMicroseconds() {
    const auto start = std::chrono::steady_clock::now();
    runOnMain(handle_->refresh(false));
    if (handle_->skillsFailure() || handle_->mcpListFailure()) std::abort();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  }
  double bareRequestsMicroseconds() {
    const auto start = std::chrono::steady_clock::now();
    auto skills = launch(bus_->executeCommand(wayfern::AgentRuntimeMethod::skillsList,
                                                    json(R"({"forceReload": false, "cwds": ["/h"]})"), channel_->id(),
                                                    std::nullopt, deadlineIn(30s), std::nullopt));
    auto servers = launch(bus_->executeCommand(wayfern::AgentRuntimeMethod::mcpServerStatusList,
                                                     json(R"({"detail": "full", "limit": 100, "cursor": null})"),
                                                     channel_->id(), std::nullopt, deadlineIn(30s), std::nullopt));
    if (!skills.get() || !servers.get()) std::abort();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  }

  // Process CPU from the cue to the end of the debounced pass the burst costs; counts its passes and the
  // handle's publications.
  double burstCpuMicroseconds(int round) {
    const wayfern::AgentMcpStartupStatus status{
        round % 2 == 0 ? wayfern::AgentMcpStartupStatus::Kind::starting : wayfern::AgentMcpStartupStatus::Kind::ready, {}};
    const auto passes = handle_->refreshPassCount();
    std::uint64_t published = 0;
    const auto token = handle_->addObserver([&] { ++published; });
    const double start = processCpuMicroseconds();
    sendCue(round);
    const auto last = "server-" + std::to_string(kBurst - 1);
    const auto settled = [&] {
      const auto& statuses = handle_->mcpStartupStatuses();
      const auto found = statuses.find(last);
      return found != statuses.end() && found->second == status;
    };
    if (!runUntil(settled)) std::abort();
    clock_.advance(wayfern::AgentExtensionSettingsHandle::kDebounce);
    if (!runUntil([&] { return handle_->refreshPassCount() > passes && !handle_->mcpListLoading() && !handle_->skillsLoading(); })) {
      std::abort();
    }
    const double cpu = processCpuMicroseconds() - start;
    handle_->removeObserver(token);
    passesPerBurst_ = static_cast<double>(handle_->refreshPassCount() - passes);
    publicationsPerBurst_ = static_cast<double>(published);
    return cpu;
  }
  // The same burst drained by a channel of its own (the handle's channel gets it too, unread).
  double bareBurstCpuMicroseconds(int round) {
    const double start = processCpuMicroseconds();
    sendCue(round);
    int received = 0;
    while (received < kBurst) {
      auto batch = await(channel_->receive(64));
      if (!batch || !*batch) std::abort();
      received += static_cast<int>((*batch)->size());
    }
    return processCpuMicroseconds() - start;
  }
  void openBenchChannel() { channel_ = openChannel(wayfern::AgentRuntimeDeliveryScope::runtime()); }
  void warmUp() { runOnMain(handle_->refresh(false)); }

  double passesPerBurst_ = 0;
  double publicationsPerBurst_ = 0;

 private:
  void sendCue(int round) {
    const auto cue = round % 2 == 0 ? wayfern::AgentRuntimeMethod::modelList : wayfern::AgentRuntimeMethod::permissionProfileList;
    const auto cueChannel = openChannel(wayfern::AgentRuntimeDeliveryScope::runtime());
    if (!await(bus_->executeCommand(cue, json("{}"), cueChannel->id(), std::nullopt, deadlineIn(30s), std::nullopt))) {
      std::abort();
    }
    await(bus_->closeDeliveryChannel(cueChannel->id(), std::nullopt));
  }

  wayfern::AgentRuntimeBus::Channel channel_;
};

std::string refreshScenario(const std::filesystem::path& home) {
  std::string skills;
  for (int index = 0; index < 50; ++index) {
    skills += (skills.empty() ? "" : ",") + wayfern::testing::skillEntry(home, "skill-" + std::to_string(index));
  }
  std::string servers;
  for (int index = 0; index < 20; ++index) {
    servers += (servers.empty() ? "" : ",") +
               wayfern::testing::mcpServerEntry("server-" + std::to_string(index),
                                                R"([{"uri": "file:///r", "name": "r", "size": 10}])");
  }
  return R"({"extensions": {"skills": [)" + skills + R"(], "mcpServers": [)" + servers + "]}}";
}

void ExtensionRefreshOf50SkillsAnd20McpServersAgainstTheBareRequests(benchmark::State& state) {
  ExtensionSession session(refreshScenario);
  session.openBenchChannel();
  session.warmUp();
  wayfern::bench::measureSideBySide(state, [&] { return session.refreshMicroseconds(); },
                                    [&] { return session.bareRequestsMicroseconds(); });
}

void McpStatusBurstOf1000CoalescedAgainstABareChannel(benchmark::State& state) {
  ExtensionSession session([](const std::filesystem::path&) { return R"({"extensions": {}, "rules": [)" + burstRules() + "]}"; });
  session.openBenchChannel();
  session.warmUp();
  int figureRound = 0;
  int baselineRound = 0;
  double passes = 0;
  double publications = 0;
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        const double cpu = session.burstCpuMicroseconds(figureRound++);
        passes = std::max(passes, session.passesPerBurst_);
        publications = std::max(publications, session.publicationsPerBurst_);
        return cpu;
      },
      [&] { return session.bareBurstCpuMicroseconds(baselineRound++); });
  state.counters["passes_per_burst"] = passes;
  state.counters["publications_per_burst"] = publications;
}

}  // namespace

BENCHMARK(ExtensionRefreshOf50SkillsAnd20McpServersAgainstTheBareRequests)
    ->Iterations(wayfern::bench::measuredOrShort(20))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(McpStatusBurstOf1000CoalescedAgainstABareChannel)
    ->Iterations(wayfern::bench::measuredOrShort(10))
    ->Unit(benchmark::kMillisecond);
