#include "stand_ins/extension_peer/extension_script.hpp"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "foundation/files/bounded_file_read.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/text/base64.hpp"
#include "libs/native_host_discovery/discovery_location.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"
#include "platform/child_process.hpp"
#include "stand_ins/extension_peer/peer_frames.hpp"
#include "stand_ins/extension_peer/record_wait.hpp"
#include "stand_ins/extension_peer/script_lines.hpp"

extern char** environ;

namespace extension_peer {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
constexpr int kFrameWaitMilliseconds = 20'000;

foundation::JsonObject validHello() {
  return {{"kind", "local:hello"},        {"transportVersion", "1.0.0"},     {"apiProtocolVersion", "1.0.0"},
          {"extensionVersion", "1.0.5"},  {"browserInstanceId", "stand-in-browser-instance"},
          {"softwareId", "com.corvane.dursabar"}, {"maxChunkBytes", 524'288}, {"maxMessageBytes", 67'108'864}};
}

std::vector<std::string> ownEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  return environment;
}

// The JSON text's compact form cut into chunks, sent in the order given.
bool sendChunks(int input, const std::string& rest) {
  std::istringstream words(rest);
  std::string messageID, size, order;
  words >> messageID >> size >> order;
  std::string json;
  std::getline(words, json);
  const auto value = jsonOf(json);
  const auto chunkBytes = std::stoul(size);
  if (!value || chunkBytes == 0) return false;
  const std::string text = compact(*value);
  const std::size_t count = (text.size() + chunkBytes - 1) / chunkBytes;
  for (std::istringstream indices(order); std::getline(indices, size, ',');) {
    const std::size_t index = std::stoul(size);
    const foundation::JsonObject chunk{{"kind", "local:chunk"},
                                       {"messageId", messageID},
                                       {"sequence", static_cast<std::int64_t>(index)},
                                       {"final", index + 1 == count},
                                       {"data", foundation::base64Encode(text.substr(index * chunkBytes, chunkBytes))}};
    if (!writeAll(input, framed(compact(chunk)))) return false;
  }
  return true;
}

bool loosenSocket() {
  const auto location = native_host_discovery::defaultDiscoveryLocation();
  const auto record = waitForRecordText();
  if (!location || !record) return false;
  const auto decoded = native_host_discovery::decodeDiscoveryRecord(*record);
  if (!decoded) return false;
  std::error_code error;
  for (auto directory = location->socketDirectory; directory.has_relative_path() && directory != "/";
       directory = directory.parent_path()) {
    std::filesystem::permissions(directory, std::filesystem::perms::others_exec, std::filesystem::perm_options::add, error);
  }
  std::filesystem::permissions(decoded->socketPath, std::filesystem::perms::all, error);
  return !error;
}

bool replaceRecord() {
  const auto location = native_host_discovery::defaultDiscoveryLocation();
  const auto record = waitForRecordText();
  if (!location || !record) return false;
  const auto decoded = native_host_discovery::decodeDiscoveryRecord(*record);
  if (!decoded) return false;
  const auto path = location->recordDirectory / native_host_discovery::discoveryRecordFileName(decoded->discoveryID);
  const auto replacement = path.string() + ".replacement";
  {
    std::ofstream file(replacement);
    file << *record;
  }
  std::error_code error;
  std::filesystem::rename(replacement, path, error);
  return !error;
}

struct RunningClient {
  std::optional<platform::ChildProcess> process;
};

bool startClient(RunningClient& client, const std::string& rest, const std::string& self) {
  std::istringstream words(rest);
  std::string script;
  words >> script;
  std::vector<std::string> arguments{"--bridge-client", script};
  auto environment = ownEnvironment();
  for (std::string word; words >> word;) {
    if (word.starts_with("as-user=")) {
      arguments.insert(arguments.end(), {"--as-user", word.substr(8)});
    } else if (word.starts_with("env=")) {
      environment.push_back(word.substr(4));
    }
  }
  auto spawned = platform::ChildProcess::spawn(self, arguments, environment);
  if (!spawned) return false;
  spawned->closeStandardInput();
  client.process.emplace(std::move(*spawned));
  return true;
}

std::string drain(int descriptor) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const auto count = ::read(descriptor, buffer, sizeof buffer);
    if (count <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(count));
  }
}

void endClient(RunningClient& client) {
  if (!client.process) return;
  const std::string output = drain(client.process->standardOutput());
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) printLine("client: " + line);
  const auto ended = client.process->waitForExit(kWaitLimit);
  printLine("client-exit " + std::to_string(ended && *ended ? (*ended)->status : -1));
  client.process.reset();
}

}  // namespace

int runExtensionScript(const std::string& host, const std::string& extensionID, const std::string& script,
                       const std::string& self) {
  const auto steps = readScript(script);
  if (!steps) return 2;
  auto spawned = platform::ChildProcess::spawn(host, {"chrome-extension://" + extensionID + "/"}, ownEnvironment());
  if (!spawned) return 2;
  auto& child = *spawned;
  RunningClient client;
  for (const auto& [word, rest] : *steps) {
    if (word == "hello") {
      if (!writeAll(child.standardInput(), framed(compact(withMembers(validHello(), rest))))) printLine("write-failed");
    } else if (word == "send") {
      if (!writeAll(child.standardInput(), framed(rest))) printLine("write-failed");
    } else if (word == "raw") {
      const auto bytes = bytesOfHex(rest);
      if (!bytes) return 2;
      if (!writeAll(child.standardInput(), *bytes)) printLine("write-failed");
    } else if (word == "chunks") {
      if (!sendChunks(child.standardInput(), rest)) printLine("write-failed");
    } else if (word == "read" || word == "expect") {
      const auto frame = readFrame(child.standardOutput(), kFrameWaitMilliseconds);
      printLine(frame ? "frame " + *frame : "no-frame");
      if (word == "expect") {
        const auto expected = jsonOf(rest);
        if (!expected) return 2;
        if (!frame || jsonOf(*frame) != expected) {
          printLine("mismatch");
          child.closeStandardInput();
          endClient(client);
          return 3;
        }
      }
    } else if (word == "record") {
      const auto record = waitForRecordText();
      printLine(record ? "record " + *record : "no-record");
    } else if (word == "client") {
      if (!startClient(client, rest, self)) return 2;
    } else if (word == "client-end") {
      endClient(client);
    } else if (word == "close-stderr") {
      child.closeStandardError();
    } else if (word == "close") {
      child.closeStandardInput();
    } else if (word == "end") {
      // A host that does not end is ended, so a broken script cannot hang its test.
      auto ended = child.waitForExit(kWaitLimit);
      if (ended && !*ended) {
        (void)child.sendSignal(SIGKILL);
        ended = child.waitForExit(20s);
      }
      std::string diagnostics = child.standardError() >= 0 ? drain(child.standardError()) : "";
      if (diagnostics.ends_with('\n')) diagnostics.pop_back();
      const bool signalled = ended && *ended && (*ended)->kind == platform::ChildTermination::Kind::signalled;
      printLine((signalled ? "signal " : "exit ") + std::to_string(ended && *ended ? (*ended)->status : -1));
      printLine("stderr " + diagnostics);
    } else if (word == "loosen") {
      // A hole a test makes on purpose: the host's private directories and socket opened to every user,
      // so that the host's own check of its peer's user is what refuses another user.
      if (!loosenSocket()) printLine("loosen-failed");
    } else if (word == "replace-record") {
      // Another file takes the record's name, as another program might put there: the host must leave it.
      if (!replaceRecord()) printLine("replace-failed");
    } else if (word == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(rest)));
    } else {
      return 2;
    }
  }
  endClient(client);
  return 0;
}

}  // namespace extension_peer
