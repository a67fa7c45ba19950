#pragma once
// Whether a program is the one its distribution package installed, as far as files can tell without a
// signature: a regular file owned by root that nobody else may write, in folders owned by root that
// nobody else may write all the way up, whose MD5 digest is the one the package database lists for it.
// That proves the file is intact and in the system's hands, not who made it.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "foundation/text/case_name.hpp"

namespace platform {

FOUNDATION_NAMED_ENUM(PackagedProgramRefusal, pathNotAbsolute, programUnreadable, programNotRegularFile,
                      programNotRootOwned, programWritableByOthers, folderNotRootOwned, folderWritableByOthers,
                      checksumsUnavailable, programNotListed, checksumMismatch, processProgramDiffers);

struct PackagedProgramFailure {
  PackagedProgramRefusal refusal = PackagedProgramRefusal::programUnreadable;
  std::string path;  // the file or folder that was refused
  // "programWritableByOthers: /usr/lib/x/x", for logs.
  std::string describe() const;
  friend bool operator==(const PackagedProgramFailure&, const PackagedProgramFailure&) = default;
};

// `program` (an absolute path, no link in its last component) checked against `checksums`, a dpkg
// md5sums list whose lines are "<32 hex>  <path without the leading slash>".
std::expected<void, PackagedProgramFailure> verifyPackagedProgram(const std::filesystem::path& program,
                                                                  const std::filesystem::path& checksums);

// The same for the program a process runs: `program` as above, and the process's own program file
// (its /proc/<pid>/exe) the very file at that path, so a program replaced since it started is refused.
std::expected<void, PackagedProgramFailure> verifyProcessRunsPackagedProgram(std::int32_t processID,
                                                                             const std::filesystem::path& program,
                                                                             const std::filesystem::path& checksums);

// The same for a program no package lists (an unpacked browser build): the process runs the very file at
// `program`, a regular file in the system's custody as above; no digest is compared.
std::expected<void, PackagedProgramFailure> verifyProcessRunsSystemProgram(std::int32_t processID,
                                                                           const std::filesystem::path& program);

}  // namespace platform
