#pragma once
// ASCII-only text rules of HTTP: case folding of names and schemes, and the visible-ASCII check.
#include <string>
#include <string_view>

namespace vaded_http_client {

// Only A to Z change; every other byte stays.
std::string lower_ascii(std::string_view text);
// Every byte a tab or 0x20 to 0x7E.
bool is_visible_ascii_or_tab(std::string_view text);

}  // namespace vaded_http_client
