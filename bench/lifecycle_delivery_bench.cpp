// A Stop-hook delivery round trip through the real lifecycle helper processes: the staged helper started
// in deliver-session mode finds the session's serving helper in the registry, whose parent (the stand-in
// runtime process) acknowledges the stop frame, and the delivering helper exits once the answer came back.
// The baseline is one frame each way over a socketpair, the transport's floor.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/json/json.hpp"
#include "lifecycle_helper/serve/testing/lifecycle_processes.hpp"

namespace {

using namespace lifecycle_helper::testing;

const std::string kHookInput = R"({"hook_event_name":"Stop","session_id":"session-7","turn_id":"turn-1","cwd":"/w"})";

// One delivery, from starting the delivering helper to its orderly end; the parent's report of the frame
// is read afterwards, untimed.
double deliveryThroughTheHelpers(ServingParent& serving) {
  const std::vector<std::string> arguments{"deliver-session", "--root",        serving.root().string(),
                                           "--generation",    kTestGeneration, "--trust",
                                           "signed",          "--timeout-ms",  "5000"};
  const auto start = std::chrono::steady_clock::now();
  const HelperEnd delivered = runHelper(arguments, kHookInput);
  const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  if (delivered.status != 0) throw std::runtime_error("the delivery failed: " + delivered.standardError);
  const foundation::Json frame = serving.nextFrame();
  const std::string* kind = frame.findString("kind");
  if (kind == nullptr || *kind != "stop") throw std::runtime_error("the parent received no stop frame");
  return elapsed;
}

// The far end of the socketpair: answers every line with an acknowledgement line.
class Acknowledger {
 public:
  Acknowledger() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_.data()) != 0) {
      throw std::runtime_error("cannot create the socketpair");
    }
    thread_ = std::thread([this] { answer(); });
  }
  ~Acknowledger() {
    ::shutdown(ends_[0], SHUT_RDWR);
    thread_.join();
    ::close(ends_[0]);
    ::close(ends_[1]);
  }

  double roundTrip(const std::string& frame) {
    const auto start = std::chrono::steady_clock::now();
    writeAll(ends_[0], frame);
    if (readLine(ends_[0]).empty()) throw std::runtime_error("no acknowledgement over the socketpair");
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  void answer() {
    const std::string ack = R"({"eventId":"8f0c1a2e-3b4d-4c5e-9f60-718293a4b5c6","generation":")" + kTestGeneration +
                            R"(","kind":"ack","ok":true,"version":1})" + "\n";
    while (!readLine(ends_[1]).empty()) writeAll(ends_[1], ack);
  }
  static void writeAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (written <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  // A line with its line feed; empty at the end.
  static std::string readLine(int socket) {
    std::string line;
    char buffer[512];
    while (line.empty() || line.back() != '\n') {
      const ssize_t read = ::recv(socket, buffer, sizeof buffer, 0);
      if (read <= 0) return {};
      line.append(buffer, static_cast<std::size_t>(read));
    }
    return line;
  }

  std::array<int, 2> ends_{-1, -1};
  std::thread thread_;
};

// Counters: figure_us (the delivery round trip, median), baseline_us (one frame each way over a
// socketpair, median), ratio, and the first run of each.
void StopHookDeliveryAgainstASocketpairRoundTrip(benchmark::State& state) {
  ServingParent serving(kHookSession);
  Acknowledger acknowledger;
  const std::string frame = R"({"event":{"hook_event_name":"Stop","session_id":"session-7","turn_id":"turn-1"},)"
                            R"("eventId":"8f0c1a2e-3b4d-4c5e-9f60-718293a4b5c6","generation":")" +
                            kTestGeneration + R"(","kind":"stop","nonce":")" + kTestNonce + R"(","version":1})" + "\n";
  wayfern::bench::measureSideBySide(
      state, [&] { return deliveryThroughTheHelpers(serving); }, [&] { return acknowledger.roundTrip(frame); });
  serving.closeInputWhenIdle();
  static_cast<void>(serving.end());
}
BENCHMARK(StopHookDeliveryAgainstASocketpairRoundTrip)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(wayfern::bench::measuredOrShort(40));

}  // namespace
