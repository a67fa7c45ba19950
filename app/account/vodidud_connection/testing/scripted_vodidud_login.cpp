// A sign-in program for the driver's tests that cannot use the real one: it plays the script beside it
// for the command it was given ("<its path>.<command>.script"), one step a line:
//   line <text>     writes the text and a line feed to standard output
//   bytes <text>    writes the text alone
//   sleep <ms>      waits
//   ignore-term     ignores SIGTERM from here on
//   record <path>   writes its arguments ("argument\t...") and environment ("environment\t...") to the path
//   exit <status>   ends with the status (the end of the script ends with 0)
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

void writeAll(const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
    if (count <= 0) std::exit(1);
    written += static_cast<std::size_t>(count);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  const std::string scriptPath = std::string(argv[0]) + "." + argv[1] + ".script";
  std::ifstream script(scriptPath);
  for (std::string step; std::getline(script, step);) {
    const std::size_t space = step.find(' ');
    const std::string word = step.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : step.substr(space + 1);
    if (word == "line") {
      writeAll(rest + "\n");
    } else if (word == "bytes") {
      writeAll(rest);
    } else if (word == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(rest.c_str())));
    } else if (word == "ignore-term") {
      ::signal(SIGTERM, SIG_IGN);
    } else if (word == "record") {
      std::ofstream record(rest, std::ios::trunc);
      for (int index = 1; index < argc; ++index) record << "argument\t" << argv[index] << '\n';
      for (char** entry = environ; *entry != nullptr; ++entry) record << "environment\t" << *entry << '\n';
    } else if (word == "exit") {
      return std::atoi(rest.c_str());
    }
  }
  return 0;
}
