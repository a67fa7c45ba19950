// The thread-window binding store over a file of 200 bindings: one revision through the store
// (checks, integrity of the whole list, encoding, atomic write with its fsyncs) against the bare atomic
// write of the same bytes; and re-recording a window instance the store already holds, which writes
// nothing, against a lookup through the store. The goals: a revision within 2x of its write, the
// re-recording under 50 us (medians).
#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/companion/bindings/macos_thread_window_binding_store.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace {

using namespace wayfern;

constexpr int kBindings = 200;

const WindowInstanceCaptureScopeID kScope{*foundation::Uuid::parse("5C0FE000-0000-4000-8000-000000000002")};

ThreadWindowBindingTime microsecondsSince1970(std::int64_t microseconds) {
  return {std::chrono::sys_time<std::chrono::microseconds>(std::chrono::microseconds(microseconds))};
}

ThreadWindowInstanceEvidence instanceOf(int index, std::int64_t capturedAt) {
  return {WindowIdentity{static_cast<std::uint32_t>(4000 + index), 77}, WindowObservationID{foundation::Uuid::random()},
          kScope, microsecondsSince1970(capturedAt)};
}

// 200 bindings of 20 threads, each confirmed by the user for a window of its own, as companions make them.
std::vector<ThreadWindowBindingSnapshot> twoHundredBindings() {
  const auto descriptor = *ThreadWindowRecoveryDescriptor::make(
      "org.example.Editor", ThreadWindowTitleDigest::ofTitle("Notes"), "AXWindow", "AXStandardWindow");
  std::vector<ThreadWindowBindingSnapshot> bindings;
  for (int index = 0; index < kBindings; ++index) {
    const CreateThreadWindowBindingCommand command{
        .id = ThreadWindowBindingID::fresh(),
        .threadID = *ThreadID::initValidatingAppServerValue("thr_" + std::to_string(index % 20)),
        .relation = ThreadWindowBindingRelation::supporting(),
        .creationSource = ThreadWindowBindingCreationSource::userConfirmed(),
        .recoveryDescriptor = descriptor,
        .evidence = {ThreadWindowBindingEvidence::userConfirmed(),
                     ThreadWindowBindingEvidence::currentWindowInstance(instanceOf(index, 1798675200123456))},
        .committedAt = microsecondsSince1970(1798675200123456),
    };
    bindings.push_back(ThreadWindowBindingSnapshot::createdBy(command));
  }
  return bindings;
}

class BindingBenchFiles {
 public:
  BindingBenchFiles()
      : file_(directory_.path() / "Corvane Talvo" / "Windowing" / "thread-window-bindings-v1.json"),
        floor_(directory_.path() / "Corvane Talvo" / "Windowing" / "floor.json"),
        bindings_(twoHundredBindings()) {
    if (!persistBindingEnvelope(file_, bindings_)) std::abort();
  }
  const ThreadWindowBindingFile& file() const { return file_; }
  const ThreadWindowBindingFile& floor() const { return floor_; }
  const std::vector<ThreadWindowBindingSnapshot>& bindings() const { return bindings_; }

 private:
  foundation::testing::TemporaryDirectory directory_;
  ThreadWindowBindingFile file_;
  ThreadWindowBindingFile floor_;
  std::vector<ThreadWindowBindingSnapshot> bindings_;
};

template <typename T>
T await(boost::asio::io_context& io, boost::asio::awaitable<T> operation) {
  auto result = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation));
  io.restart();
  io.run();
  return result.get();
}

// One revision of the middle binding a microsecond later each time, so every one writes a new file;
// against the atomic write alone of the very bytes that revision wrote.
void BindingRevisionAgainstItsAtomicWrite(benchmark::State& state) {
  const BindingBenchFiles files;
  boost::asio::io_context io;
  MacOSThreadWindowBindingStore store(io.get_executor(), files.file());
  ThreadWindowBindingSnapshot current = files.bindings()[kBindings / 2];
  std::int64_t capturedAt = 1798675300000000;
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        ++capturedAt;
        const ReviseThreadWindowBindingCommand command{
            current.id, current.revision, current.relation, current.recoveryDescriptor,
            {ThreadWindowBindingEvidence::userConfirmed(),
             ThreadWindowBindingEvidence::currentWindowInstance(instanceOf(kBindings / 2, capturedAt))},
            microsecondsSince1970(capturedAt)};
        const auto start = std::chrono::steady_clock::now();
        auto revised = await(io, store.reviseBinding(command));
        const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        if (!revised) std::abort();  // a valid revision fails only when the disk does
        current = std::move(*revised);
        return elapsed;
      },
      [&] {
        const auto written = files.file().read();
        if (!written || !written->has_value()) std::abort();
        const auto start = std::chrono::steady_clock::now();
        if (!files.floor().write(**written)) std::abort();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      });
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(files.file().fileURL()));
}

// The window instance the last binding holds, as the activation asks for it again: nothing to write.
void HeldInstanceRecoveryAgainstALookup(benchmark::State& state) {
  const BindingBenchFiles files;
  boost::asio::io_context io;
  MacOSThreadWindowBindingStore store(io.get_executor(), files.file());
  const ThreadWindowBindingSnapshot& held = files.bindings().back();
  const ThreadWindowInstanceEvidence instance = *held.evidence.back().ifCurrentWindowInstance();
  const ThreadID nobody = *ThreadID::initValidatingAppServerValue("thr_nobody");
  if (!await(io, store.bindingsForThread(nobody))) std::abort();  // loaded before timing
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        auto recovered = await(io, store.reviseWindowInstanceEvidence(instance, held.recoveryDescriptor));
        if (!recovered || !recovered->has_value() || (*recovered)->revision != held.revision) std::abort();
        benchmark::DoNotOptimize(recovered);
      },
      [&] { benchmark::DoNotOptimize(await(io, store.bindingsForThread(nobody))); });
}

}  // namespace

BENCHMARK(BindingRevisionAgainstItsAtomicWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HeldInstanceRecoveryAgainstALookup)->Unit(benchmark::kMicrosecond);
