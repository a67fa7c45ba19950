#pragma once
// The icon the desktop shows for a file, drawn into a square of `side` pixels (RGBA, 8 bits a sample)
// and encoded as PNG. Main thread; the icon theme is the default display's when GTK has one.
#include <cstddef>
#include <optional>
#include <string>

namespace wayfern {

// Nothing when no icon could be found, drawn or encoded, or the PNG is empty or over `maximumBytes`.
// A symbolic link gets the icon of a link, not its target's.
std::optional<std::string> renderConversationFileIconPNG(const std::string& path, int side, std::size_t maximumBytes);

}  // namespace wayfern
