#include "app/computer_use/program_tool/application_description_file_reader.hpp"

#include <sys/stat.h>

#include <cstddef>

namespace wayfern {

namespace {

constexpr std::size_t kLargestDescriptionFile = 1 << 20;

bool systemFileExists(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

ApplicationDescriptionFileReader ApplicationDescriptionFileReader::system() {
  return {systemFileExists, [](const std::filesystem::path& path) {
            return foundation::readRegularFile(path, kLargestDescriptionFile);
          }};
}

}  // namespace wayfern
