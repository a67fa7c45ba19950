#pragma once
// One representation of what another program offers (a clipboard's owner, or a drop's source) read
// whole: the owner answers each request itself, so every read is awaited with a bound of its own (it
// may never answer) and a size limit. Main context.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

typedef struct _GObject GObject;
typedef struct _GdkContentFormats GdkContentFormats;

namespace foundation {
class Clock;
}

namespace wayfern {

inline constexpr std::chrono::seconds clipboardReadBound{5};
// A file list longer than this names more files than a paste takes anyway.
inline constexpr std::size_t largestOfferedFileListByteCount = 1'048'576;

// The bytes of `mediaType` from `owner` (a GdkClipboard or a GdkDrop), or nothing when the owner
// refuses, fails, sends more than `limit` bytes or does not answer within the bound.
boost::asio::awaitable<std::optional<std::string>> readGdkRepresentation(GObject* owner, std::string mediaType,
                                                                         std::size_t limit, foundation::Clock& clock);

// The media types of `formats`, in the owner's order.
std::vector<std::string> offeredMediaTypes(GdkContentFormats* formats);
// The image type to read of those offered: PNG, JPEG or GIF first, else the first image type.
std::optional<std::string> preferredOfferedImageType(const std::vector<std::string>& offered);

}  // namespace wayfern
