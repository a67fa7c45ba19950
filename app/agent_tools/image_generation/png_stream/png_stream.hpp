#pragma once
// PNGStream: owns one zlib stream, inflating or deflating at level 9, and pushes input through it in
// steps of one 65,536-byte output block each, handing every block that a step produces to a sink.
//
//   auto inflater = PNGStream::make(PNGStream::Direction::inflating, path);
//   auto pushed = inflater->process(piece, /*finish=*/false, writeBlock, cancellation);
//
// Cancellation is checked before every step, so a cancelled caller stops within one block.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "app/agent_tools/image_generation/png_stream/png_recompression_failure.hpp"

struct z_stream_s;

namespace wayfern {

class PNGStream {
 public:
  enum class Direction { inflating, deflating };
  using Block = std::span<const std::uint8_t>;
  using Sink = std::function<std::expected<void, PNGRecompressionFailure>(Block)>;

  static constexpr std::size_t kOutputBlockBytes = 65'536;

  // `referenceImageCompressionFailed` with `path` when zlib refuses to set the stream up.
  static std::expected<PNGStream, PNGRecompressionFailure> make(Direction direction, std::string path);

  PNGStream(PNGStream&&) noexcept;
  PNGStream& operator=(PNGStream&&) noexcept;
  ~PNGStream();

  // Pushes all of `input` through the stream, finishing it when `finish` is set. Fails with the sink's
  // failure, `referenceImageCompressionFailed` for an error status of zlib (and for a finish that cannot
  // complete), `invalidReferencedImage` when input remains after the end of the stream, or the cancellation.
  std::expected<void, PNGRecompressionFailure> process(Block input, bool finish, const Sink& sink,
                                                       const std::stop_token& cancellation);

  // zlib reported the end of the stream.
  bool ended() const { return ended_; }

 private:
  struct StreamRecordDeleter {
    void operator()(z_stream_s* record) const;
  };

  PNGStream(Direction direction, std::string path);
  PNGRecompressionFailure failure(ImageGenerationFailure::Case kind) const;

  // The record is on the heap: zlib's state points back to it, so it must not move with the object.
  std::unique_ptr<z_stream_s, StreamRecordDeleter> stream_;
  bool inflating_;
  std::string path_;
  bool initialized_ = false;
  bool ended_ = false;
  std::vector<std::uint8_t> output_;
};

}  // namespace wayfern
