#pragma once
// Lexical standardisation of a file path, for comparing the runtime home the app-server reports with
// the configured one. Nothing is looked up on disk: symbolic links are not resolved.
#include <string>
#include <string_view>

namespace wayfern {

// Drops empty and "." segments and resolves each ".." against the segment before it ("/.." stays
// "/"); a trailing slash goes. A relative path stays relative, so it never equals an absolute one:
// the reporter's working directory is not ours to resolve it against.
std::string standardizedFilePath(std::string_view path);

}  // namespace wayfern
