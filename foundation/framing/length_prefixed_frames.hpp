#pragma once
// Frames of a byte stream that carry their length in front: 4 bytes, unsigned, big-endian, from 1 through
// a maximum the protocol sets, then that many bytes. Writing prefixes a body; reading cuts bodies out of
// bytes that arrive in pieces of any size (a non-blocking pipe read, say). What a body holds is the
// protocol's business (the computer-program worker's frames hold a JSON object each).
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

std::array<char, kFrameLengthBytes> encodeFrameLength(std::uint32_t length);
// The announced length; nothing for 0, above `maximum`, or a header that is not 4 bytes.
std::optional<std::uint32_t> decodeFrameLength(std::string_view header, std::uint32_t maximum);
// Header and body; nothing for an empty body or one above `maximum`.
std::optional<std::string> lengthPrefixedFrame(std::string_view body, std::uint32_t maximum);

struct FrameLengthInvalid {
  friend bool operator==(FrameLengthInvalid, FrameLengthInvalid) = default;
};

// Each body is copied once, into room taken when its header arrives, so a 16 MiB frame costs one copy
// and no regrowth however small the pieces are.
class LengthPrefixedFrameReader {
 public:
  explicit LengthPrefixedFrameReader(std::uint32_t maximum) : maximum_(maximum) {}

  void append(std::string_view bytes);
  // The next whole body; nothing until one is complete; `FrameLengthInvalid` once the bodies before a
  // length outside the range are taken (the stream cannot be resynchronised after that).
  std::expected<std::optional<std::string>, FrameLengthInvalid> nextBody();
  // Bytes received that belong to no complete frame yet.
  std::size_t pendingBytes() const { return (announced_ > 0 ? kFrameLengthBytes : header_.size()) + body_.size(); }

 private:
  std::uint32_t maximum_;
  std::string header_;           // the next frame's header while it is incomplete
  std::uint32_t announced_ = 0;  // the length of the body being received; 0 while awaiting a header
  std::string body_;
  std::deque<std::string> complete_;
  bool invalid_ = false;
};

}  // namespace foundation
