// A Chrome of the store-page tests' own. Started with "--stay" first it runs until ended: the browser a
// source window belongs to, holding the folder its "--user-data-dir=" names by Chrome's singleton lock
// (a link to "<host>-<process ID>"), and says "ready" on its output once it holds it. Started otherwise it appends its arguments, as one line, to the file that
// STORE_PAGE_RECORDING_CHROME_LOG names and ends, as Chrome's program ends once it has handed a page to
// the browser already running.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--stay") {
    constexpr std::string_view kUserData = "--user-data-dir=";
    for (int index = 2; index < argc; ++index) {
      const std::string_view argument = argv[index];
      if (!argument.starts_with(kUserData)) continue;
      const std::filesystem::path folder(argument.substr(kUserData.size()));
      std::filesystem::create_directories(folder);
      // A lock left by a browser that ended is taken over, as Chrome does.
      std::filesystem::remove(folder / "SingletonLock");
      std::filesystem::create_symlink("recording-" + std::to_string(::getpid()), folder / "SingletonLock");
    }
    std::cout << "ready" << std::endl;
    for (;;) ::pause();
  }
  const char* log = std::getenv("STORE_PAGE_RECORDING_CHROME_LOG");
  if (log == nullptr) return 2;
  std::ofstream out(log, std::ios::app);
  for (int index = 1; index < argc; ++index) out << (index > 1 ? " " : "") << argv[index];
  out << "\n";
  return out ? 0 : 1;
}
