// Plays the provider's preflight mode, or one of the faults its runner must survive, as the environment
// says (every variable is optional):
//   FAKE_PREFLIGHT_RECORD       a directory: the process id, arguments, working directory, environment and
//                               the standard input read are written there as files
//   FAKE_PREFLIGHT_INPUT        "all" (read to the end, the default), "none" (never read), "close" (close
//                               the input once the runner has filled its pipe, then exit)
//   FAKE_PREFLIGHT_WRITE_FIRST  "1": write standard output and error before reading the input
//   FAKE_PREFLIGHT_STDOUT_FILE  a file whose bytes go to standard output
//   FAKE_PREFLIGHT_STDERR_FILE  a file whose bytes go to standard error
//   FAKE_PREFLIGHT_SLEEP_MS     a pause before the exit
//   FAKE_PREFLIGHT_GRANDCHILD   "1": leave a process behind that holds the output pipes for a minute
//   FAKE_PREFLIGHT_END          an exit status (the default 0), or "signal:N" to end by signal N
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeAll(int descriptor, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
    if (count <= 0) std::_Exit(90);
    written += static_cast<std::size_t>(count);
  }
}

void record(const std::string& directory, const std::string& name, const std::string& text) {
  if (directory.empty()) return;
  // Written aside, then renamed: a reader never sees half a record.
  const std::string path = directory + "/" + name;
  std::ofstream(path + ".part", std::ios::binary) << text;
  std::rename((path + ".part").c_str(), path.c_str());
}

std::string readToEnd(int descriptor) {
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
    if (count == 0) return bytes;
    if (count < 0) std::_Exit(91);
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
}

// Until the runner has filled the input pipe (bounded, as generously as a loaded machine needs: the runner
// may give up first).
void awaitFullInput() {
  const int capacity = ::fcntl(0, F_GETPIPE_SZ);
  for (const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       std::chrono::steady_clock::now() < giveUp;) {
    int queued = 0;
    if (::ioctl(0, FIONREAD, &queued) == 0 && queued >= capacity) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void writeOutputs() {
  if (const std::string path = variable("FAKE_PREFLIGHT_STDERR_FILE"); !path.empty()) writeAll(2, fileText(path));
  if (const std::string path = variable("FAKE_PREFLIGHT_STDOUT_FILE"); !path.empty()) writeAll(1, fileText(path));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string recordDirectory = variable("FAKE_PREFLIGHT_RECORD");
  std::ostringstream arguments, environment;
  for (int i = 1; i < argc; ++i) arguments << argv[i] << "\n";
  for (char** entry = environ; *entry != nullptr; ++entry) environment << *entry << "\n";
  char directory[4096] = {};
  if (::getcwd(directory, sizeof directory) == nullptr) return 92;
  record(recordDirectory, "arguments", arguments.str());
  record(recordDirectory, "environment", environment.str());
  record(recordDirectory, "cwd", directory);

  record(recordDirectory, "pid", std::to_string(::getpid()));

  if (variable("FAKE_PREFLIGHT_GRANDCHILD") == "1") {
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::sleep(60);
      std::_Exit(0);
    }
    record(recordDirectory, "grandchild", std::to_string(grandchild));
  }

  const bool writeFirst = variable("FAKE_PREFLIGHT_WRITE_FIRST") == "1";
  if (writeFirst) writeOutputs();
  const std::string input = variable("FAKE_PREFLIGHT_INPUT");
  if (input.empty() || input == "all") {
    record(recordDirectory, "stdin", readToEnd(0));
  } else if (input == "close") {
    awaitFullInput();
    ::close(0);
    return 0;
  }

  if (!writeFirst) writeOutputs();
  if (const std::string pause = variable("FAKE_PREFLIGHT_SLEEP_MS"); !pause.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(pause)));
  }
  const std::string end = variable("FAKE_PREFLIGHT_END");
  if (end.rfind("signal:", 0) == 0) {
    const int signalNumber = std::stoi(end.substr(7));
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    return 93;
  }
  return end.empty() ? 0 : std::stoi(end);
}
