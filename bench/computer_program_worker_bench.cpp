// The computer-program worker as its host starts and speaks to it: start to the ready frame (baseline:
// /bin/true started the same way), a native call's round trip from the program through the host and
// back (baseline: the same bytes through /bin/cat), the frame codec on 16 MiB frames (baseline: copying
// the frame once), and the idle worker's resident memory (baseline: /bin/cat's, started the same way).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/process_start_baseline.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "libs/program_runtime/wire/computer_program_wire.hpp"
#include "workers/computer_program_worker/testing/computer_program_worker_peer.hpp"

namespace {

using workers::testing::ComputerProgramWorkerPeer;
namespace wire = program_runtime::ComputerProgramWire;

void StartToReadyAgainstBinTrue(benchmark::State& state) {
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        const auto start = std::chrono::steady_clock::now();
        ComputerProgramWorkerPeer worker;
        if (!worker.readReady()) state.SkipWithError("the worker did not say ready");
        const auto ready = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        worker.closeAndWait();
        return ready;
      },
      wayfern::bench::binTrueStartMicroseconds);
}
BENCHMARK(StartToReadyAgainstBinTrue)->Unit(benchmark::kMillisecond)->Iterations(wayfern::bench::measuredOrShort(60));

// One cell that awaits 2,000 native calls in a row; each round trip is the time from one "native" frame to
// the next, the host's answer included.
void NativeRoundTripAgainstCat(benchmark::State& state) {
  constexpr int kCalls = 2000;
  std::vector<double> roundTrips;
  std::vector<double> catTrips;
  for (auto _ : state) {
    ComputerProgramWorkerPeer worker;
    if (!worker.readReady()) {
      state.SkipWithError("the worker did not say ready");
      return;
    }
    worker.execute("bench", "for (let i = 0; i < " + std::to_string(kCalls) + "; i++) await computer.listApplications({emit: false});");
    auto previous = std::chrono::steady_clock::now();
    std::size_t resultBytes = 0;
    for (int call = 0; call < kCalls; ++call) {
      auto native = worker.readFrame();
      const auto now = std::chrono::steady_clock::now();
      if (!native) {
        state.SkipWithError("no native frame");
        return;
      }
      if (call > 0) roundTrips.push_back(std::chrono::duration<double, std::micro>(now - previous).count());
      previous = now;
      auto result = ComputerProgramWorkerPeer::resultFor(*native, true, foundation::JsonObject{{"applications", foundation::JsonArray{}}});
      auto bytes = wire::encodeFrame(result);
      resultBytes = bytes->size();
      worker.sendBytes(*bytes);
    }
    worker.readFrame();  // complete
    worker.closeAndWait();

    // The same exchange with a process that only echoes: a frame of the result's size there and back.
    ComputerProgramWorkerPeer cat("/bin/cat", {});
    const std::string frame = *wire::frameOfBody(std::string(resultBytes - wire::kHeaderBytes, ' '));
    for (int call = 0; call < kCalls; ++call) {
      const auto start = std::chrono::steady_clock::now();
      cat.sendBytes(frame);
      cat.readFrameBytes();
      catTrips.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    cat.closeAndWait();
  }
  state.counters["figure_us"] = wayfern::bench::medianOf(roundTrips);
  state.counters["baseline_us"] = wayfern::bench::medianOf(catTrips);
  state.counters["ratio"] = state.counters["figure_us"] / state.counters["baseline_us"];
}
BENCHMARK(NativeRoundTripAgainstCat)->Unit(benchmark::kMillisecond)->Iterations(wayfern::bench::measuredOrShort(3));

// A 16 MiB frame as the host receives it: its header decoded and its body cut out of 64 KiB pieces, as
// its non-blocking reads deliver them. The worker writes the header and the body with one gathering write,
// so encoding copies nothing.
void FrameCodecAt16MiBAgainstACopy(benchmark::State& state) {
  const std::string frame = *wire::frameOfBody(std::string(wire::kMaximumFrameBytes, 'x'));
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        const auto start = std::chrono::steady_clock::now();
        foundation::LengthPrefixedFrameReader reader(wire::kFrameFormat);
        std::size_t received = 0;
        for (std::size_t offset = 0; offset < frame.size(); offset += 65536) {
          reader.append(std::string_view(frame).substr(offset, 65536));
          if (auto body = reader.nextBody(); body && *body) received += (*body)->size();
        }
        benchmark::DoNotOptimize(received);
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      },
      [&] {
        const auto start = std::chrono::steady_clock::now();
        std::string copied = frame;
        benchmark::DoNotOptimize(copied.data());
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      });
  const double bytes = static_cast<double>(wire::kMaximumFrameBytes);
  state.counters["codec_GBps"] = bytes / (state.counters["figure_us"] * 1e3);
  state.counters["copy_GBps"] = bytes / (state.counters["baseline_us"] * 1e3);
}
BENCHMARK(FrameCodecAt16MiBAgainstACopy)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(40));

double residentMiB(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return static_cast<double>(std::stoll(line.substr(6))) / 1024.0;
  }
  return 0;
}

// After the ready frame and one small cell, waiting for the next; beside a process that only echoes,
// started the same way and waiting after one frame.
void IdleWorkerMemory(benchmark::State& state) {
  for (auto _ : state) {
    ComputerProgramWorkerPeer worker;
    if (!worker.readReady() || worker.runCell("c1", "emit('ready')").size() != 2) {
      state.SkipWithError("the worker did not run a cell");
      return;
    }
    state.counters["idle_MiB"] = residentMiB(worker.process().processID());
    worker.closeAndWait();
    ComputerProgramWorkerPeer cat("/bin/cat", {});
    cat.sendBytes(*wire::frameOfBody("{}"));
    cat.readFrameBytes();
    state.counters["echo_process_MiB"] = residentMiB(cat.process().processID());
    cat.closeAndWait();
  }
}
BENCHMARK(IdleWorkerMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
