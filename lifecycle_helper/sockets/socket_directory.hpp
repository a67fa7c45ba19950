#pragma once
// The directory a lifecycle socket lies in must be private: a directory itself (not a link to one), owned
// by this process's effective user, with permission bits exactly 0700. Else "socketDirectoryInvalid".
#include <string>

#include "libs/lifecycle_protocol/lifecycle_failure.hpp"

namespace lifecycle_helper {

lifecycle_protocol::Result<void> checkSocketDirectory(const std::string& directory);

}  // namespace lifecycle_helper
