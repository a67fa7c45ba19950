#pragma once
// The bytes of a file named by a path that someone else may control (a model-named image, a saved page
// file a later call reads back): a regular file reached without a symbolic link in its last component,
// at most `maximumBytes` long. The open never waits on a named pipe, and the kind and size are taken from
// the opened descriptor, so nothing swapped in after a check is read.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

#include "foundation/files/bounded_file_read.hpp"

namespace foundation {

// FileReadFailure carries the kind and errno: notFound (ENOENT), openFailed (ELOOP for a symbolic link),
// notRegularFile (EISDIR, EINVAL), tooLarge (EFBIG), readFailed.
std::expected<std::vector<std::uint8_t>, FileReadFailure> readBoundedRegularFile(const std::filesystem::path& path,
                                                                                 std::size_t maximumBytes);

}  // namespace foundation
