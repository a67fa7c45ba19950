#include "app/computer_use/program_tool/application_description_file_reader.hpp"

#include <sys/stat.h>


#include "foundation/files/read_all.hpp"

namespace wayfern {

namespace {

bool systemFileExists(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

ApplicationDescriptionFileReader ApplicationDescriptionFileReader::system() {
  return {systemFileExists, foundation::readWholeFile};
}

}  // namespace wayfern
