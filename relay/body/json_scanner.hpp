#pragma once
// A small JSON scanner that finds where values end without building them, so that the relay can keep
// raw member values and look at the top level of large bodies cheaply.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace relay {

inline constexpr std::size_t kJsonScanDepthLimit = 1024;

std::size_t skipJsonWhiteSpace(std::string_view text, std::size_t position);
// How many leading bytes stand for themselves inside a JSON string: those before the first quote,
// backslash or control character. Looks at eight bytes at a time: streamed text is mostly such runs.
std::size_t plainJsonStringRun(std::string_view bytes);
// The position just past the value starting at `position`, or a failure text.
std::expected<std::size_t, std::string> scanJsonValue(std::string_view text, std::size_t position);
std::expected<std::size_t, std::string> scanJsonString(std::string_view text, std::size_t position);

}  // namespace relay
