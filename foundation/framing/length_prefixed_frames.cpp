#include "foundation/framing/length_prefixed_frames.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace foundation {
namespace {

// Where the header's byte `index` sits in the length, in bits.
std::size_t shiftOfByte(std::size_t index, FrameByteOrder byteOrder) {
  return byteOrder == FrameByteOrder::bigEndian ? 8 * (kFrameLengthBytes - 1 - index) : 8 * index;
}

constexpr std::uintptr_t kHugePageBytes = 2u << 20;

}  // namespace

void adviseHugePagesForBodyRoom(char* room, std::size_t size) {
  if (size < 2 * kHugePageBytes) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(room) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(room) + size) & ~(kHugePageBytes - 1);
  if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

std::array<char, kFrameLengthBytes> encodeFrameLength(std::uint32_t length, FrameByteOrder byteOrder) {
  std::array<char, kFrameLengthBytes> header{};
  for (std::size_t i = 0; i < kFrameLengthBytes; ++i) {
    header[i] = static_cast<char>(length >> shiftOfByte(i, byteOrder));
  }
  return header;
}

std::optional<std::uint32_t> announcedFrameLength(std::string_view header, FrameByteOrder byteOrder) {
  if (header.size() != kFrameLengthBytes) return std::nullopt;
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < kFrameLengthBytes; ++i) {
    length |= static_cast<std::uint32_t>(static_cast<unsigned char>(header[i])) << shiftOfByte(i, byteOrder);
  }
  return length;
}

std::optional<std::uint32_t> decodeFrameLength(std::string_view header, FrameFormat format) {
  const auto length = announcedFrameLength(header, format.byteOrder);
  if (!length || *length == 0 || *length > format.maximumBodyBytes) return std::nullopt;
  return length;
}

std::optional<std::string> lengthPrefixedFrame(std::string_view body, FrameFormat format) {
  if (body.empty() || body.size() > format.maximumBodyBytes) return std::nullopt;
  const auto header = encodeFrameLength(static_cast<std::uint32_t>(body.size()), format.byteOrder);
  std::string frame;
  frame.reserve(kFrameLengthBytes + body.size());
  frame.append(header.data(), header.size());
  frame.append(body);
  return frame;
}

void LengthPrefixedFrameReader::append(std::string_view bytes) {
  while (!bytes.empty() && !invalid_) {
    if (announced_ == 0) {
      const auto taken = std::min(kFrameLengthBytes - header_.size(), bytes.size());
      header_.append(bytes.substr(0, taken));
      bytes.remove_prefix(taken);
      if (header_.size() < kFrameLengthBytes) return;
      const auto length = decodeFrameLength(header_, format_);
      header_.clear();
      if (!length) {
        invalid_ = true;
        return;
      }
      announced_ = *length;
      body_.reserve(announced_);
      continue;
    }
    const auto taken = std::min<std::size_t>(announced_ - body_.size(), bytes.size());
    body_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (body_.size() == announced_) {
      complete_.push_back(std::move(body_));
      body_ = std::string();
      announced_ = 0;
    }
  }
}

std::expected<std::optional<std::string>, FrameLengthInvalid> LengthPrefixedFrameReader::nextBody() {
  if (!complete_.empty()) {
    std::string body = std::move(complete_.front());
    complete_.pop_front();
    return body;
  }
  if (invalid_) return std::unexpected(FrameLengthInvalid{});
  return std::nullopt;
}

}  // namespace foundation
