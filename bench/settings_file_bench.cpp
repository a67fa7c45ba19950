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
#include "bench/side_by_side.hpp"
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
    // The store reads only settings no one else may write: its folders are the owner's alone.
    for (const auto& folder : {path_.parent_path(), path_.parent_path().parent_path()}) {
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    }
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

// A load (bounded read, decode, validation) against the plain parse of the same bytes.
void LoadOfTheFileAgainstAPlainParse(benchmark::State& state) {
  const SettingsFile file(nearLimitFile().path());
  const std::string& bytes = nearLimitFile().bytes();
  state.counters["bytes"] = static_cast<double>(bytes.size());
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        auto loaded = file.loadFromDisk();
        if (!loaded) std::abort();  // the file is valid: a failure means the benchmark measures nothing
        benchmark::DoNotOptimize(loaded);
      },
      [&] { benchmark::DoNotOptimize(foundation::readJson(bytes)); });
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

// One setTheme through the store, alternating the theme so every save writes a new file; against the
// atomic write with its fsyncs alone of a file of the same size, the floor under a save.
void saveThroughTheStore(benchmark::State& state, const WayfernSettingsValues& values) {
  const SettingsBenchFiles files(values);
  const SettingsBenchFiles floorFiles(values);
  const SettingsFile floorFile(floorFiles.path());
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
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        dark = !dark;
        const auto saved = await(store.setTheme(revision, dark ? WayfernTheme::dark : WayfernTheme::light));
        if (!saved) std::abort();  // a save of valid values fails only when the disk does
        revision = saved->revision;
      },
      [&] {
        if (!floorFile.writeEncoded(floorFiles.bytes())) std::abort();
      });
}

void SaveOfTheFileAgainstItsAtomicWrite(benchmark::State& state) { saveThroughTheStore(state, nearLimitValues()); }
void SaveOfADefaultFileAgainstItsAtomicWrite(benchmark::State& state) { saveThroughTheStore(state, WayfernSettingsValues()); }

}  // namespace

BENCHMARK(LoadOfTheFileAgainstAPlainParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainJsonWriteOfTheFile)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_EncodeOfTheValues)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(SaveOfTheFileAgainstItsAtomicWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveOfADefaultFileAgainstItsAtomicWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
