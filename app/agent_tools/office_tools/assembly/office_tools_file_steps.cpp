#include "app/agent_tools/office_tools/assembly/office_tools_file_steps.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "foundation/text/errno_text.hpp"

namespace wayfern {

std::unexpected<OfficeToolsStepError> officeToolsFileError(std::string_view what, const std::filesystem::path& path,
                                                           int errorNumber) {
  return std::unexpected(OfficeToolsStepError::platform(std::string(what) + " " + path.string() + ": " +
                                                        foundation::errnoText(errorNumber)));
}

std::unexpected<OfficeToolsStepError> officeToolsFileError(std::string_view what, const std::filesystem::path& path,
                                                           const std::error_code& error) {
  return std::unexpected(
      OfficeToolsStepError::platform(std::string(what) + " " + path.string() + ": " + error.message()));
}

OfficeToolsFileStep makeOfficeToolsDirectory(const std::filesystem::path& directory, bool existingIsFine) {
  if (::mkdir(directory.c_str(), 0755) == 0) {
    if (::chmod(directory.c_str(), 0755) != 0) return officeToolsFileError("cannot set the mode of", directory, errno);
    return {};
  }
  if (errno == EEXIST && existingIsFine) return {};
  return officeToolsFileError("cannot create the directory", directory, errno);
}

OfficeToolsFileStep moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    return officeToolsFileError("cannot move " + from.string() + " to", to, errno);
  }
  return {};
}

}  // namespace wayfern
