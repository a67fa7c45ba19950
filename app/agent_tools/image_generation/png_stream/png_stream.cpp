#include "app/agent_tools/image_generation/png_stream/png_stream.hpp"

#include <zlib.h>

#include <utility>

namespace wayfern {

namespace {

// Clears the stream's input pointer on every way out of a process call, so it never outlives the bytes.
class PNGStreamInputLease {
 public:
  PNGStreamInputLease(z_stream& stream, PNGStream::Block input) : stream_(stream) {
    stream_.next_in = const_cast<Bytef*>(input.data());  // zlib's API is not const, it only reads
    stream_.avail_in = static_cast<uInt>(input.size());
  }
  ~PNGStreamInputLease() {
    stream_.next_in = nullptr;
    stream_.avail_in = 0;
  }
  PNGStreamInputLease(const PNGStreamInputLease&) = delete;
  PNGStreamInputLease& operator=(const PNGStreamInputLease&) = delete;

 private:
  z_stream& stream_;
};

}  // namespace

void PNGStream::StreamRecordDeleter::operator()(z_stream_s* record) const { delete record; }

PNGStream::PNGStream(Direction direction, std::string path)
    : stream_(new z_stream{}), inflating_(direction == Direction::inflating), path_(std::move(path)) {}

PNGStream::PNGStream(PNGStream&&) noexcept = default;
PNGStream& PNGStream::operator=(PNGStream&&) noexcept = default;

PNGStream::~PNGStream() {
  if (!stream_ || !initialized_) return;
  if (inflating_) {
    inflateEnd(stream_.get());
  } else {
    deflateEnd(stream_.get());
  }
}

std::expected<PNGStream, PNGRecompressionFailure> PNGStream::make(Direction direction, std::string path) {
  PNGStream made(direction, std::move(path));
  const int status = made.inflating_ ? inflateInit(made.stream_.get()) : deflateInit(made.stream_.get(), 9);
  if (status != Z_OK) return std::unexpected(made.failure(ImageGenerationFailure::Case::referenceImageCompressionFailed));
  made.initialized_ = true;
  made.output_.resize(kOutputBlockBytes);
  return made;
}

PNGRecompressionFailure PNGStream::failure(ImageGenerationFailure::Case kind) const {
  return ImageGenerationFailure::referencedImage(kind, path_);
}

std::expected<void, PNGRecompressionFailure> PNGStream::process(Block input, bool finish, const Sink& sink,
                                                                const std::stop_token& cancellation) {
  z_stream& stream = *stream_;
  const PNGStreamInputLease lease(stream, input);
  const int flush = finish ? Z_FINISH : Z_NO_FLUSH;
  for (;;) {
    if (cancellation.stop_requested()) return std::unexpected(PNGRecompressionCancelled{});
    stream.next_out = output_.data();
    stream.avail_out = static_cast<uInt>(output_.size());
    const int status = inflating_ ? inflate(&stream, flush) : deflate(&stream, flush);
    // Without finishing, a buffer error only says the stream wants more input.
    if (status != Z_OK && status != Z_STREAM_END && (finish || status != Z_BUF_ERROR)) {
      return std::unexpected(failure(ImageGenerationFailure::Case::referenceImageCompressionFailed));
    }
    const std::size_t produced = output_.size() - stream.avail_out;
    if (produced > 0) {
      if (auto taken = sink(Block(output_.data(), produced)); !taken) return taken;
    }
    if (status == Z_BUF_ERROR) return {};
    if (status == Z_STREAM_END) {
      ended_ = true;
      if (stream.avail_in > 0) return std::unexpected(failure(ImageGenerationFailure::Case::invalidReferencedImage));
      return {};
    }
    if (!finish && stream.avail_in == 0 && stream.avail_out > 0) return {};
  }
}

}  // namespace wayfern
