#pragma once
// For tests and the programs built beside them (stand-ins, benchmarks, figures): the files of the
// checkout they use at run time, by name (stand-in programs, fixtures, the staged package). The build
// writes them to ct_build_paths.txt at the top of the build tree, one NAME=path a line
// (cmake/BuildPaths.cmake); a program reads the file in its own folder or the nearest one above it, so
// it also runs when started by hand. No path is compiled in: every checkout of the same sources
// compiles to the same objects, which the compiler cache then shares.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace foundation::testing {

inline std::map<std::string, std::string, std::less<>> readBuildPaths() {
  const auto program = std::filesystem::read_symlink("/proc/self/exe");
  for (auto folder = program.parent_path();; folder = folder.parent_path()) {
    std::ifstream file(folder / "ct_build_paths.txt");
    if (file) {
      std::map<std::string, std::string, std::less<>> paths;
      for (std::string line; std::getline(file, line);) {
        const auto separator = line.find('=');
        if (separator != std::string::npos) paths.emplace(line.substr(0, separator), line.substr(separator + 1));
      }
      return paths;
    }
    if (folder == folder.root_path()) {
      throw std::runtime_error(program.string() +
                               " is outside its build tree: no ct_build_paths.txt in its folder "
                               "or above. Start it from the build tree CMake wrote.");
    }
  }
}

// The path the build gave <name> with ct_build_paths(); throws when it gave none.
inline const std::string& buildPath(std::string_view name) {
  static const auto paths = readBuildPaths();
  const auto found = paths.find(name);
  if (found == paths.end()) {
    throw std::runtime_error("ct_build_paths.txt names no " + std::string(name) +
                             ": give it with ct_build_paths() in the CMakeLists.txt of the program using it.");
  }
  return found->second;
}

}  // namespace foundation::testing
