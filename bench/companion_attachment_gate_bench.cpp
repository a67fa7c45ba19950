// The attachment execution gate's success path, as every panel update and target write takes it: the scope
// compared and the authorised-snapshot rule applied under the gate's lock. Baseline: a bare lock and unlock
// of an uncontended mutex, the least any locked check costs. Both run in batches, so the clock's own cost
// stays out of the figures; the allocations the gate makes on the way are counted apart.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

#include "app/companion/model/gate/companion_attachment_execution_gate.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"

namespace {

std::atomic<std::size_t> allocations{0};

}  // namespace

// This program's own allocation count: every allocation of the process passes here.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// The replaced operator new allocates with malloc, so free is the matching release; g++ 12 at -O3 does not
// see through the replacement and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace wayfern::bench {
namespace {

constexpr int kBatch = 10'000;

template <class Operation>
double microsecondsOfBatch(Operation& operation) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kBatch; ++i) operation();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void AttachmentGateSuccessPathAgainstAnUncontendedMutex(benchmark::State& state) {
  const std::size_t probe = allocations.load();
  benchmark::DoNotOptimize(std::make_unique<std::uint64_t>(7));
  if (allocations.load() == probe) {
    state.SkipWithError("allocations are not counted: this program's operator new is not in use");
    return;
  }
  const CompanionAttachmentExecutionScope scope{SurfaceID::random(),
                                                {foundation::Uuid::random(), foundation::Uuid::random()},
                                                WindowObservationID::random(),
                                                {41943041, 23012}};
  CompanionAttachmentExecutionGate gate(scope);
  const WindowSnapshotToken token{scope.observationID, scope.identity, 812, {640}};
  if (!gate.authorizeSnapshot(scope.surfaceID, scope.targetContextID, token)) {
    state.SkipWithError("the gate refused its own scope");
    return;
  }
  std::mutex mutex;
  std::size_t refusals = 0;
  std::size_t gateAllocations = 0;
  auto check = [&] {
    const auto admitted = gate.validateAuthorizedSnapshot(scope.surfaceID, scope.targetContextID, token);
    benchmark::DoNotOptimize(admitted);
    if (!admitted) ++refusals;
  };
  auto lockAndUnlock = [&] {
    mutex.lock();
    benchmark::ClobberMemory();
    mutex.unlock();
  };
  measureSideBySide(
      state,
      [&] {
        const std::size_t before = allocations.load(std::memory_order_relaxed);
        const double micros = microsecondsOfBatch(check);
        gateAllocations += allocations.load(std::memory_order_relaxed) - before;
        return micros;
      },
      [&] { return microsecondsOfBatch(lockAndUnlock); });
  if (refusals != 0) state.SkipWithError("the gate refused work from its authorised snapshot");
  state.counters["allocations"] = static_cast<double>(gateAllocations);
  state.counters["calls_per_sample"] = kBatch;
}
BENCHMARK(AttachmentGateSuccessPathAgainstAnUncontendedMutex)
    ->Iterations(wayfern::bench::measuredOrShort(201))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wayfern::bench
