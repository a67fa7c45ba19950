#pragma once
#include <string>
#include <vector>

namespace stand_in_lifecycle_parent {

// Each takes the name/value options after the mode and returns the program's exit status.
int runServeParent(const std::vector<std::string>& arguments);
int runGuardParent(const std::vector<std::string>& arguments);

}  // namespace stand_in_lifecycle_parent
