// The settings file at its size limit: a load (bounded read, decode, validation) and one save through
// the store (validation, encoding, atomic write with fsync of the file and of its directory), each
// against a plain JSON parse or write of the same bytes measured in the same run. A small file's save
// shows the cost of the two fsyncs alone. The goals: a save under 5 ms, a load under 20 ms (medians).
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/home_settings/settings_store/macos_wayfern_settings_store.hpp"
#include "app/home_settings/settings_store/persisted_settings_envelope.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace {

using namespace wayfern;

// 2,000 recovery snapshots with long workspace paths: just under 1,048,576 bytes.
WayfernSettingsValues nearLimitValues() {
  const ResolvedPermissionConfiguration configuration{
      AgentModeSelection::requestApproval(),
      AgentPermissionSandboxSelection::permissionProfile(AgentPermissionProfileID{":workspace"}),
      AgentApprovalPolicy::onRequest, AgentApprovalsReviewer::user};
  WayfernSettingsValues values;
  for (int index = 0; index < 2'000; ++index) {
    const auto thread = ThreadID::initValidatingAppServerValue("thread-" + std::to_string(10'000 + index)).value();
    values.threadPermissionRecoverySnapshots.push_back(*ThreadPermissionRecoverySnapshot::initValidating(
        thread, WorkspaceLocation::file("/home/someone/" + std::string(270, 'p')), configuration));
  }
  return values;
}

class SettingsBenchFiles {
 public:
  explicit SettingsBenchFiles(const WayfernSettingsValues& values)
      : path_(directory_.path() / "Corvane Talvo" / "Settings" / "settings-v1.json") {
    std::filesystem::create_directories(path_.parent_path());
    if (!SettingsFile(path_).writeAtomically({SettingsRevision{1}, values})) std::abort();
    bytes_ = foundation::testing::readTestFile(path_);
  }
  const std::filesystem::path& path() const { return path_; }
  const std::string& bytes() const { return bytes_; }

 private:
  foundation::testing::TemporaryDirectory directory_;
  std::filesystem::path path_;
  std::string bytes_;
};

const SettingsBenchFiles& nearLimitFile() {
  static const SettingsBenchFiles files(nearLimitValues());
  return files;
}

void BM_PlainJsonParseOfTheFile(benchmark::State& state) {
  const std::string& bytes = nearLimitFile().bytes();
  for (auto _ : state) benchmark::DoNotOptimize(foundation::readJson(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_LoadOfTheFile(benchmark::State& state) {
  const SettingsFile file(nearLimitFile().path());
  state.counters["bytes"] = static_cast<double>(nearLimitFile().bytes().size());
  for (auto _ : state) {
    auto loaded = file.loadFromDisk();
    if (!loaded) state.SkipWithError("the settings file did not load");
    benchmark::DoNotOptimize(loaded);
  }
}

void BM_PlainJsonWriteOfTheFile(benchmark::State& state) {
  const foundation::Json document = foundation::readJson(nearLimitFile().bytes()).value();
  for (auto _ : state) benchmark::DoNotOptimize(foundation::writeJson(document, {.escapeSlash = true}));
}

// The encoding alone (values to the file's bytes), against the plain write of the same document.
void BM_EncodeOfTheValues(benchmark::State& state) {
  const WayfernSettingsSnapshot snapshot{SettingsRevision{2}, nearLimitValues()};
  for (auto _ : state) benchmark::DoNotOptimize(encodePersistedSettingsEnvelope(snapshot));
}

// The atomic write with its fsyncs alone, of the same bytes: the floor under a save.
void BM_AtomicWriteOfTheBytes(benchmark::State& state) {
  const SettingsBenchFiles files(nearLimitValues());
  const SettingsFile file(files.path());
  for (auto _ : state) {
    if (!file.writeEncoded(files.bytes())) state.SkipWithError("the write failed");
  }
}

// One setTheme through the store, alternating the theme so every save writes a new file.
void saveThroughTheStore(benchmark::State& state, const WayfernSettingsValues& values) {
  const SettingsBenchFiles files(values);
  boost::asio::io_context io;
  MacOSWayfernSettingsStore store(io.get_executor(), SettingsFile(files.path()),
                                  std::make_shared<ConversationHistoryDeletedThreads>());
  const auto await = [&io](boost::asio::awaitable<SettingsStoreResult> operation) {
    auto result = boost::asio::co_spawn(io, std::move(operation), boost::asio::use_future);
    io.restart();
    io.run();
    return result.get();
  };
  SettingsRevision revision = await(store.currentSnapshot()).value().revision;
  bool dark = false;
  for (auto _ : state) {
    dark = !dark;
    const auto saved = await(store.setTheme(revision, dark ? WayfernTheme::dark : WayfernTheme::light));
    if (!saved) state.SkipWithError("the save failed");
    revision = saved->revision;
  }
}

void BM_SaveOfTheFile(benchmark::State& state) { saveThroughTheStore(state, nearLimitValues()); }
void BM_SaveOfADefaultFile(benchmark::State& state) { saveThroughTheStore(state, WayfernSettingsValues()); }

}  // namespace

BENCHMARK(BM_PlainJsonParseOfTheFile)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadOfTheFile)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainJsonWriteOfTheFile)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_EncodeOfTheValues)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_AtomicWriteOfTheBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveOfTheFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveOfADefaultFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
