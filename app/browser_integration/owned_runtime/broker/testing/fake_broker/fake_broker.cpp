// A fake broker program. It reads its steps from "fake-broker-script" in the socket's directory (taken
// from its environment, as the real one takes the socket), one a line; without the file it announces
// readiness and waits. Every start appends its process id to "fake-broker-starts" there, and "record"
// writes what it was started with to "fake-broker-record-<pid>".
//
//   ready                  the readiness line for the generation it was given
//   write <text>           bytes on standard output; "\n" is a newline, {generation} / {GENERATION} the
//                          generation as given / in upper case
//   pieces <k> <text>      the same text in k writes, 20 ms apart
//   stderr <text>          bytes on standard error, with the same escapes
//   stderr-bytes <n>       n bytes of "x" on standard error, without a newline
//   sleep <ms>
//   exit <code>
//   ignore-term            SIGTERM does nothing from now on
//   record                 argv, the environment and what descriptor 0 is
//   hold                   waits until a signal ends it
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/files/unix_socket_address.hpp"

extern char** environ;

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string expanded(std::string text, const std::string& generation) {
  std::string upper = generation;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\\n") == 0) {
      out += '\n';
      ++i;
    } else if (text.compare(i, 12, "{generation}") == 0) {
      out += generation;
      i += 11;
    } else if (text.compare(i, 12, "{GENERATION}") == 0) {
      out += upper;
      i += 11;
    } else {
      out += text[i];
    }
  }
  return out;
}

void writeAll(int descriptor, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
    if (count <= 0) return;
    written += static_cast<std::size_t>(count);
  }
}

std::string describeDescriptorZero() {
  struct stat status {};
  if (::fstat(0, &status) != 0) return "closed";
  if (!S_ISSOCK(status.st_mode)) return "not-a-socket";
  int listening = 0;
  socklen_t length = sizeof listening;
  ::getsockopt(0, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length);
  sockaddr_un address{};
  socklen_t addressLength = sizeof address;
  ::getsockname(0, reinterpret_cast<sockaddr*>(&address), &addressLength);
  // A socket path too long for the address is bound through its directory: the path it names is told.
  const std::string socketPath = variable("CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET");
  const std::string bound = foundation::isBoundNameOf(address.sun_path, socketPath) ? socketPath : address.sun_path;
  return std::string(listening ? "listening " : "bound ") + bound;
}

void record(const std::string& directory, char** argv) {
  std::ofstream out(directory + "/fake-broker-record-" + std::to_string(::getpid()));
  for (char** argument = argv; *argument; ++argument) out << "arg " << *argument << "\n";
  for (char** entry = environ; *entry; ++entry) out << "env " << *entry << "\n";
  out << "fd0 " << describeDescriptorZero() << "\n";
}

}  // namespace

int main(int, char** argv) {
  const std::string socket = variable("CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET");
  const std::string generation = variable("CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION");
  const std::string directory = socket.substr(0, socket.rfind('/'));
  std::ofstream(directory + "/fake-broker-starts", std::ios::app) << ::getpid() << "\n";

  std::vector<std::string> steps;
  std::ifstream script(directory + "/fake-broker-script");
  for (std::string line; std::getline(script, line);) steps.push_back(line);
  if (!script.is_open()) steps = {"ready", "hold"};

  for (const auto& step : steps) {
    std::istringstream words(step);
    std::string command;
    words >> command;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (command == "ready") {
      writeAll(1, "{\"kind\":\"broker-ready\",\"version\":1,\"brokerGeneration\":\"" + generation + "\"}\n");
    } else if (command == "write") {
      writeAll(1, expanded(rest, generation));
    } else if (command == "pieces") {
      std::istringstream split(rest);
      std::size_t pieces = 1;
      split >> pieces;
      std::string text;
      std::getline(split >> std::ws, text);
      const std::string bytes = expanded(text, generation);
      const std::size_t size = (bytes.size() + pieces - 1) / pieces;
      for (std::size_t start = 0; start < bytes.size(); start += size) {
        writeAll(1, bytes.substr(start, size));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    } else if (command == "stderr") {
      writeAll(2, expanded(rest, generation));
    } else if (command == "stderr-bytes") {
      writeAll(2, std::string(std::stoul(rest), 'x'));
    } else if (command == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(rest)));
    } else if (command == "exit") {
      return std::stoi(rest);
    } else if (command == "ignore-term") {
      ::signal(SIGTERM, SIG_IGN);
    } else if (command == "record") {
      record(directory, argv);
    } else if (command == "hold") {
      for (;;) ::pause();
    }
  }
  return 0;
}
