// The computer-program worker's frames as the host reads them: any bytes, arriving in pieces of any
// size, cut into the same bodies as when they arrive at once, and stop at the same invalid length; a
// body that reads as an object is written back into a frame that reads as the same object.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "libs/program_runtime/wire/computer_program_wire.hpp"

namespace {

namespace wire = program_runtime::ComputerProgramWire;

[[noreturn]] void violated(const char* property) {
  std::fprintf(stderr, "%s\n", property);
  std::abort();
}

struct ReadFrames {
  std::vector<std::string> bodies;
  bool invalid = false;
};

ReadFrames drain(foundation::LengthPrefixedFrameReader& reader) {
  ReadFrames read;
  for (;;) {
    auto body = reader.nextBody();
    if (!body) {
      read.invalid = true;
      return read;
    }
    if (!*body) return read;
    read.bodies.push_back(std::move(**body));
  }
}

// The bytes in pieces whose sizes cycle through `pieceSizes` (1 to 8 bytes each).
ReadFrames readInPieces(std::string_view bytes, std::string_view pieceSizes) {
  foundation::LengthPrefixedFrameReader reader(wire::kFrameFormat);
  ReadFrames read;
  for (std::size_t piece = 0; !bytes.empty(); ++piece) {
    const std::size_t size = pieceSizes.empty() ? 1 : 1 + static_cast<unsigned char>(pieceSizes[piece % pieceSizes.size()]) % 8;
    reader.append(bytes.substr(0, size));
    bytes.remove_prefix(std::min(size, bytes.size()));
    auto more = drain(reader);
    read.bodies.insert(read.bodies.end(), more.bodies.begin(), more.bodies.end());
    if (more.invalid) {
      read.invalid = true;
      break;
    }
  }
  return read;
}

void checkBody(const std::string& body) {
  const auto object = wire::decodeFrameBody(body);
  if (!object) return;
  const auto frame = wire::encodeFrame(*object);
  if (!frame) return;  // only a frame above 16 MiB, which no input here reaches
  if (wire::decodeLength(std::string_view(*frame).substr(0, wire::kHeaderBytes)) != frame->size() - wire::kHeaderBytes) {
    violated("a written frame announces another length than its body's");
  }
  const auto again = wire::decodeFrameBody(std::string_view(*frame).substr(wire::kHeaderBytes));
  if (!again || *again != *object) violated("a written frame does not read back as the object it was written from");
}

}  // namespace

// The first byte chooses the piece sizes' cycle length; the pieces' sizes follow, then the stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  const std::size_t cycle = std::min<std::size_t>(static_cast<unsigned char>(input[0]) % 8, input.size() - 1);
  const std::string_view pieceSizes = input.substr(1, cycle);
  const std::string_view stream = input.substr(1 + cycle);

  foundation::LengthPrefixedFrameReader whole(wire::kFrameFormat);
  whole.append(stream);
  const auto atOnce = drain(whole);
  const auto inPieces = readInPieces(stream, pieceSizes);
  if (atOnce.bodies != inPieces.bodies || atOnce.invalid != inPieces.invalid) {
    violated("the stream is cut differently when it arrives in pieces");
  }
  if (!atOnce.invalid) {
    std::size_t framed = 0;
    for (const auto& body : atOnce.bodies) framed += wire::kHeaderBytes + body.size();
    if (whole.pendingBytes() != stream.size() - framed) violated("the reader holds other bytes than the incomplete frame's");
  }
  for (const auto& body : atOnce.bodies) checkBody(body);
  return 0;
}
