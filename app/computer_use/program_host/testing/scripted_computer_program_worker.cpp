// A worker that misbehaves on purpose, for the worker host's tests. It follows the steps of the file
// beside it (its own path + ".script"), one a line:
//   ignore-termination   SIGTERM ignored from here on (also across exec)
//   exec PATH            becomes PATH
//   read-execute         reads one frame and keeps its "cell" text for $CELL
//   spawn-holder         starts a child that sleeps a minute holding its pipes, its id kept for $HOLDER
//   cpu-limit N          a soft CPU limit of N seconds (its signal ends the process)
//   spin                 burns CPU time for good
//   frame TEXT           writes one frame of TEXT ($CELL and $HOLDER replaced), with its length
//   bytes HEX            writes raw bytes
//   repeat N TEXT        writes N frames of TEXT
//   sleep-ms N
//   exit N
// After the last step it waits for the end of its input.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool writeAll(const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
    if (count <= 0) return false;
    written += static_cast<std::size_t>(count);
  }
  return true;
}

bool readExactly(std::string& into, std::size_t size) {
  into.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t count = ::read(STDIN_FILENO, into.data() + done, size - done);
    if (count <= 0) return false;
    done += static_cast<std::size_t>(count);
  }
  return true;
}

std::string framed(const std::string& text) {
  const auto size = static_cast<std::uint32_t>(text.size());
  std::string frame{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                    static_cast<char>(size)};
  return frame + text;
}

std::string substituted(std::string text, const std::string& name, const std::string& value) {
  for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
  return text;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 1) return 2;
  std::ifstream script{std::string(argv[0]) + ".script"};
  std::string cell;
  std::string holder;
  std::string line;
  while (std::getline(script, line)) {
    std::istringstream words(line);
    std::string step;
    words >> step;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (step == "ignore-termination") {
      ::signal(SIGTERM, SIG_IGN);
    } else if (step == "exec") {
      ::execl(rest.c_str(), rest.c_str(), static_cast<char*>(nullptr));
      return 3;
    } else if (step == "read-execute") {
      std::string header;
      std::string body;
      if (!readExactly(header, 4)) return 4;
      const auto size = (std::uint32_t(std::uint8_t(header[0])) << 24) | (std::uint32_t(std::uint8_t(header[1])) << 16) |
                        (std::uint32_t(std::uint8_t(header[2])) << 8) | std::uint32_t(std::uint8_t(header[3]));
      if (!readExactly(body, size)) return 4;
      const auto at = body.find("\"cell\":\"");
      if (at != std::string::npos) cell = body.substr(at + 8, body.find('"', at + 8) - at - 8);
    } else if (step == "spawn-holder") {
      const pid_t child = ::fork();
      if (child < 0) return 6;
      if (child == 0) {
        ::sleep(60);
        ::_exit(0);
      }
      holder = std::to_string(child);
    } else if (step == "cpu-limit") {
      rlimit limit{};
      if (::getrlimit(RLIMIT_CPU, &limit) != 0) return 7;
      limit.rlim_cur = static_cast<rlim_t>(std::stoi(rest));
      if (::setrlimit(RLIMIT_CPU, &limit) != 0) return 7;
    } else if (step == "spin") {
      // Busy until the CPU limit ends it; the volatile read and write keep the loop from being optimised away.
      volatile std::uint64_t turns = 0;
      for (;;) {
        const std::uint64_t seen = turns;
        turns = seen + 1;
      }
    } else if (step == "frame") {
      if (!writeAll(framed(substituted(substituted(rest, "$CELL", cell), "$HOLDER", holder)))) return 5;
    } else if (step == "repeat") {
      std::istringstream parts(rest);
      int count = 0;
      parts >> count;
      std::string text;
      std::getline(parts >> std::ws, text);
      for (int i = 0; i < count; ++i) {
        if (!writeAll(framed(substituted(text, "$CELL", cell)))) return 5;
      }
    } else if (step == "bytes") {
      std::string bytes;
      for (std::size_t i = 0; i + 1 < rest.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(rest.substr(i, 2), nullptr, 16)));
      if (!writeAll(bytes)) return 5;
    } else if (step == "sleep-ms") {
      ::usleep(static_cast<useconds_t>(std::stoi(rest)) * 1000);
    } else if (step == "exit") {
      return std::stoi(rest);
    }
  }
  char ignored;
  while (::read(STDIN_FILENO, &ignored, 1) > 0) {
  }
  return 0;
}
