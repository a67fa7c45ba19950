#pragma once
// Frames of a byte stream that carry their length in front: 4 bytes, unsigned, in the byte order the
// protocol sets, from 1 through a maximum the protocol sets, then that many bytes. Writing prefixes a
// body; reading cuts bodies out of bytes that arrive in pieces of any size (a non-blocking pipe read,
// say). What a body holds is the protocol's business (the computer-program worker's frames, big-endian,
// hold a JSON object each; the browser program provider's, little-endian, any JSON value).
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

inline constexpr std::size_t kFrameLengthBytes = 4;

enum class FrameByteOrder { bigEndian, littleEndian };

// What one protocol fixes about its frames.
struct FrameFormat {
  FrameByteOrder byteOrder;
  std::uint32_t maximumBodyBytes;
  friend bool operator==(const FrameFormat&, const FrameFormat&) = default;
};

std::array<char, kFrameLengthBytes> encodeFrameLength(std::uint32_t length, FrameByteOrder byteOrder);
// The length a header announces, whatever it is; nothing for a header that is not 4 bytes.
std::optional<std::uint32_t> announcedFrameLength(std::string_view header, FrameByteOrder byteOrder);
// The announced length; nothing for 0, above the format's maximum, or a header that is not 4 bytes.
std::optional<std::uint32_t> decodeFrameLength(std::string_view header, FrameFormat format);
// Header and body; nothing for an empty body or one above the format's maximum.
std::optional<std::string> lengthPrefixedFrame(std::string_view body, FrameFormat format);

// Room just made for a large body, about to be filled from a descriptor: asks the kernel to back it
// with 2 MiB pages, so filling it faults a few dozen times instead of once per 4 KiB. Nothing for room
// too small to hold a whole huge page; the advice is only advice, and changes no byte.
void adviseHugePagesForBodyRoom(char* room, std::size_t size);

struct FrameLengthInvalid {
  friend bool operator==(FrameLengthInvalid, FrameLengthInvalid) = default;
};

// Each body is copied once, into room taken when its header arrives, so a 16 MiB frame costs one copy
// and no regrowth however small the pieces are.
class LengthPrefixedFrameReader {
 public:
  explicit LengthPrefixedFrameReader(FrameFormat format) : format_(format) {}

  void append(std::string_view bytes);
  // The next whole body; nothing until one is complete; `FrameLengthInvalid` once the bodies before a
  // length outside the range are taken (the stream cannot be resynchronised after that).
  std::expected<std::optional<std::string>, FrameLengthInvalid> nextBody();
  // Bytes received that belong to no complete frame yet.
  std::size_t pendingBytes() const { return (announced_ > 0 ? kFrameLengthBytes : header_.size()) + body_.size(); }
  // Whole bodies received and not taken yet.
  std::size_t completeBodies() const { return complete_.size(); }

 private:
  FrameFormat format_;
  std::string header_;           // the next frame's header while it is incomplete
  std::uint32_t announced_ = 0;  // the length of the body being received; 0 while awaiting a header
  std::string body_;
  std::deque<std::string> complete_;
  bool invalid_ = false;
};

}  // namespace foundation
