#include "stand_ins/app_server/stand_in_program.hpp"

#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <string>
#include <thread>
#include <utility>

#include "foundation/files/write_all.hpp"
#include "stand_ins/app_server/descriptor_output.hpp"
#include "stand_ins/app_server/input_events.hpp"
#include "stand_ins/app_server/launch_mcp_servers.hpp"
#include "stand_ins/app_server/line_reader.hpp"
#include "stand_ins/app_server/rule_engine.hpp"
#include "stand_ins/app_server/stand_in_files.hpp"

namespace stand_in {
namespace {

constexpr std::size_t maximumInputLineBytes = std::size_t{256} * 1024 * 1024;
constexpr int setupFailureStatus = 2;

// Records every received byte, then hands the line to the engine thread.
class RecordingConsumer final : public LineConsumer {
 public:
  RecordingConsumer(const AppendOnlyFile& received, InputEventQueue& events, const InputGate& gate)
      : received_(received), events_(events), gate_(gate) {}

  void line(std::string_view bytes) override {
    received_.append(bytes);
    if (bytes.ends_with('\n')) {
      bytes.remove_suffix(1);
      events_.push(ReceivedLine{std::string(bytes)});
    } else {
      events_.push(IncompleteLastLine{bytes.size()});
    }
  }
  void overlongPiece(std::string_view bytes) override { received_.append(bytes); }
  void overlongLineEnded(std::uint64_t length) override { events_.push(OverlongLine{length}); }
  void beforeRead() override { gate_.holdIfStopped(); }

 private:
  const AppendOnlyFile& received_;
  InputEventQueue& events_;
  const InputGate& gate_;
};

int reportSetupFailure(const std::string& description, const AppendOnlyFile* log = nullptr) {
  const std::string line = "vaded-app-server (stand-in): " + description + "\n";
  (void)foundation::writeAll(STDERR_FILENO, line);
  if (log != nullptr) log->append(line);
  return setupFailureStatus;
}

[[noreturn]] void waitForSignalForever() {
  for (;;) ::pause();
}

int answerVersion(const Invocation& invocation, const StandInFiles& files, const VersionAnswer& version) {
  // Before the record: once a test sees the record, SIGTERM is already ignored.
  if (version.hang) ignoreSignal(SIGTERM);
  // The probe's records are a courtesy: a probe never fails because they cannot be written.
  if (prepareDirectory(files)) {
    (void)writeRecord(files, "version-launch.json", launchRecordJSON(invocation, ::getpid()));
  }
  (void)foundation::writeAll(STDOUT_FILENO, version.output);
  (void)foundation::writeAll(STDERR_FILENO, version.standardError);
  if (version.hang) waitForSignalForever();
  return version.status;
}

// Handles input events until the engine says otherwise; tells whether the input has ended.
struct ServeEnd {
  Continuation continuation;
  bool inputEnded = false;
};

ServeEnd serveEvents(RuleEngine& engine, DescriptorOutput& output, InputEventQueue& events,
                     LaunchMcpServers& servers) {
  Continuation next = engine.start();
  bool inputEnded = false;
  while (next.kind == Continuation::Kind::keepRunning) {
    std::optional<InputEvent> arrived = events.popBefore(engine.nextDue());
    if (!arrived) {
      next = engine.timeReached();
      continue;
    }
    InputEvent& event = *arrived;
    if (auto* line = std::get_if<ReceivedLine>(&event)) {
      next = engine.receiveLine(line->bytes);
    } else if (const auto* overlong = std::get_if<OverlongLine>(&event)) {
      output.note("ignored a line of " + std::to_string(overlong->length) + " bytes (over the limit)");
    } else if (const auto* incomplete = std::get_if<IncompleteLastLine>(&event)) {
      output.note("ignored an incomplete last line of " + std::to_string(incomplete->length) + " bytes");
    } else if (const auto* server = std::get_if<McpServerLine>(&event)) {
      if (servers.current(server->server, server->process)) next = engine.receiveMcpLine(server->server, server->bytes);
    } else if (const auto* serverEnded = std::get_if<McpServerOutputEnded>(&event)) {
      if (servers.current(serverEnded->server, serverEnded->process)) {
        next = engine.mcpServerOutputEnded(serverEnded->server);
        servers.outputEnded(serverEnded->server);
      }
    } else if (const auto* errorLine = std::get_if<McpServerErrorLine>(&event)) {
      output.note("MCP server " + errorLine->server + ": " + errorLine->bytes);
    } else {
      const auto& ended = std::get<InputEnded>(event);
      if (ended.readError) output.note("reading standard input failed: error " + std::to_string(*ended.readError));
      inputEnded = true;
      next = engine.inputClosed();
    }
  }
  return {next, inputEnded};
}

int serve(const Invocation& invocation, const StandInFiles& files, Scenario scenario) {
  if (auto prepared = prepareDirectory(files); !prepared) return reportSetupFailure(prepared.error().description);
  auto log = AppendOnlyFile::open(files, "stand-in.log");
  if (!log) return reportSetupFailure(log.error().description);
  auto received = AppendOnlyFile::open(files, "received.jsonl");
  if (!received) return reportSetupFailure(received.error().description, &*log);
  if (auto written = writeRecord(files, "launch.json", launchRecordJSON(invocation, ::getpid())); !written) {
    return reportSetupFailure(written.error().description, &*log);
  }

  InputGate gate;
  DescriptorOutput output(STDOUT_FILENO, STDERR_FILENO, *log, gate);
  InputEventQueue events;
  const auto note = [&output](std::string_view text) { output.note(text); };
  LaunchMcpServers servers(invocation, events, note);
  LaunchPeers peers{sessionStopHooks(invocation.arguments), servers.connections(),
                    [&servers](const std::string& server) { return servers.restart(server); }, invocation.environment};
  const auto home = invocation.environment.find("VADED_HOME");
  RuleEngine engine(std::move(scenario), home == invocation.environment.end() ? "" : home->second, output,
                    files.directory, std::move(peers));

  std::thread reader([&received, &events, &gate] {
    RecordingConsumer consumer(*received, events, gate);
    const auto outcome = readLines(STDIN_FILENO, maximumInputLineBytes, consumer);
    events.push(InputEnded{outcome ? std::nullopt : std::optional<int>(outcome.error().errorNumber)});
  });

  const ServeEnd end = serveEvents(engine, output, events, servers);
  if (end.continuation.kind == Continuation::Kind::hang) {
    output.note("hanging until a signal ends the program");
    reader.join();  // input is still read and recorded until it ends
    waitForSignalForever();
  }
  servers.endAll();
  output.note("exiting with status " + std::to_string(end.continuation.exitStatus));
  if (!end.inputEnded) {
    // The input thread may be blocked reading; nothing is buffered, so ending the process is clean.
    ::_exit(end.continuation.exitStatus);
  }
  reader.join();
  return end.continuation.exitStatus;
}

}  // namespace

int runStandIn(const Invocation& invocation) {
  // A write to a closed pipe must fail with EPIPE, not end the program.
  ignoreSignal(SIGPIPE);
  const auto commandLine = parseCommandLine(invocation.arguments);
  if (!commandLine) return reportSetupFailure(commandLine.error().description);
  const StandInFiles files = locateStandInFiles(*commandLine, invocation.environment);
  auto scenario = loadScenario(files);
  if (!scenario) {
    auto log = AppendOnlyFile::open(files, "stand-in.log");
    return reportSetupFailure(scenario.error().description, log ? &*log : nullptr);
  }
  if (commandLine->version) return answerVersion(invocation, files, scenario->version);
  return serve(invocation, files, std::move(*scenario));
}

}  // namespace stand_in
