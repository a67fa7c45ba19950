#pragma once
// The path rules of the registration's locations: absolute, without NUL, and already in standard form
// (no ".", "..", doubled or trailing separators), so the path checked is the path used. Symbolic links
// are not resolved; the owned-file operations refuse them where the files are touched.
#include <string>
#include <string_view>

namespace wayfern::native_messaging_paths {

bool isStandardizedAbsolutePath(std::string_view path);

// The last component of a standardized path ("" for "/").
std::string_view lastComponent(std::string_view path);
// The path without its last component; "/" for a path of one component.
std::string parent(std::string_view path);
// `directory` + "/" + `name`.
std::string child(std::string_view directory, std::string_view name);

}  // namespace wayfern::native_messaging_paths
