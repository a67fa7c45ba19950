#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <cmath>
#include <vector>

#include "foundation/json/json_text.hpp"

namespace foundation {

namespace {

// Which bytes a string is written with an escape for: the control characters, the quote and the
// backslash, and the slash when the options ask for it.
constexpr std::array<bool, 256> jsonWriteEscapedBytes(bool escapeSlash) {
  std::array<bool, 256> escaped{};
  for (std::size_t byte = 0; byte < 0x20; ++byte) escaped[byte] = true;
  escaped['"'] = true;
  escaped['\\'] = true;
  escaped['/'] = escapeSlash;
  return escaped;
}

constexpr auto kJsonWriteEscapedBytes = jsonWriteEscapedBytes(false);
constexpr auto kJsonWriteEscapedBytesAndSlash = jsonWriteEscapedBytes(true);

// The text written so far, grown by doubling and filled through its end: the many appends of a byte
// or a short run that make up a document cost a few instructions each instead of a library call. With
// a sink it is a buffer of one piece instead, handed to the sink whenever it is full.
class JsonWriteOutput {
 public:
  explicit JsonWriteOutput(const JsonTextSink* sink) : sink_(sink) {
    if (sink_ != nullptr) grow(kSinkPieceBytes);
  }
  // Writing over `buffer`, whose room is used before any is taken.
  explicit JsonWriteOutput(std::string buffer) : text_(std::move(buffer)) {
    text_.resize_and_overwrite(text_.capacity(), [](char*, std::size_t length) { return length; });
  }

  JsonWriteOutput& operator+=(char byte) {
    *room(1) = byte;
    ++size_;
    return *this;
  }
  JsonWriteOutput& operator+=(std::string_view bytes) {
    append(bytes.data(), bytes.size());
    return *this;
  }
  void append(const char* bytes, std::size_t count) {
    if (count == 0) return;
    std::memcpy(room(count), bytes, count);
    size_ += count;
  }
  void append(const char* begin, const char* end) { append(begin, static_cast<std::size_t>(end - begin)); }

  // Without a sink only: a sink's buffer never holds more than a piece.
  void reserve(std::size_t bytes) {
    if (sink_ == nullptr && bytes > text_.size()) grow(bytes - size_);
  }
  std::size_t size() const { return size_; }
  bool hasSink() const { return sink_ != nullptr; }

  std::string take() && {
    text_.resize(size_);
    return std::move(text_);
  }
  // A text written elsewhere: with a sink, one longer than a piece goes to it as it stands.
  void appendWritten(std::string_view text) {
    if (sink_ == nullptr || text.size() < kSinkPieceBytes) return append(text.data(), text.size());
    flush();
    (*sink_)(text);
  }
  // With a sink: hands it what the buffer holds.
  void flush() {
    if (sink_ == nullptr || size_ == 0) return;
    (*sink_)(std::string_view(text_.data(), size_));
    size_ = 0;
  }

 private:
  static constexpr std::size_t kInitialBytes = 256;
  // Small enough to stay in the first-level cache while the sink reads it (a digest, say).
  static constexpr std::size_t kSinkPieceBytes = 16 * 1024;

  char* room(std::size_t count) {
    if (text_.size() - size_ < count) grow(count);
    return text_.data() + size_;
  }
  [[gnu::noinline]] void grow(std::size_t count) {
    if (sink_ != nullptr) {
      flush();
      if (text_.size() >= count) return;
    }
    // The bytes beyond size_ are written before they are read, so the growth need not clear them.
    text_.resize_and_overwrite(std::max({2 * text_.size(), size_ + count, kInitialBytes}),
                               [](char*, std::size_t length) { return length; });
  }

  std::string text_;
  std::size_t size_ = 0;
  const JsonTextSink* sink_ = nullptr;
};

// The buffer a thread last encoded a repeatable string in, kept for its next one: freed, its pages went
// back to the system and the next large document faulted them in again, which cost more than the second
// escape scan the buffer saves. One far larger than a form's text is freed.
constexpr std::size_t kKeptEncodingBytes = 1024 * 1024;

std::string& keptEncodingBuffer() {
  thread_local std::string buffer;
  return buffer;
}

class Writer {
  static constexpr std::size_t kLongStringBytes = 64 * 1024;
  static constexpr std::size_t kRepeatableStringBytes = 4 * 1024;

 public:
  explicit Writer(const JsonWriteOptions& options, const JsonTextSink* sink = nullptr) : out(sink), options_(options) {
    out.reserve(options.expectedBytes);
  }
  ~Writer() {
    if (holdsKeptBuffer_ && lastLongStringEncoding_.capacity() <= kKeptEncodingBytes) {
      keptEncodingBuffer() = std::move(lastLongStringEncoding_);
    }
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  bool write(const Json& value) {
    switch (value.kind()) {
      case Json::Kind::null: out += "null"; return true;
      case Json::Kind::boolean: out += *value.ifBool() ? "true" : "false"; return true;
      case Json::Kind::integer: appendNumber(*value.ifInteger()); return true;
      case Json::Kind::unsignedInteger: appendNumber(*value.ifUnsignedInteger()); return true;
      case Json::Kind::number: return writeDouble(*value.ifNumber());
      case Json::Kind::string: writeString(*value.ifString()); return true;
      case Json::Kind::array: {
        out += '[';
        bool first = true;
        for (const Json& element : *value.ifArray()) {
          if (!first) out += ',';
          first = false;
          if (!write(element)) return false;
        }
        out += ']';
        return true;
      }
      case Json::Kind::object: return writeObject(*value.ifObject());
    }
    return false;
  }

  // Pairs of a name and a value, in the order given.
  template <class Members>
  bool writeObject(const Members& members) {
    out += '{';
    bool first = true;
    for (const auto& [name, member] : members) {
      if (!first) out += ',';
      first = false;
      writeName(name);
      if (!write(member)) return false;
    }
    out += '}';
    return true;
  }

  // A member's name and its colon.
  void writeName(std::string_view name) {
    writeString(name);
    out += ':';
  }

  JsonWriteOutput out;

 private:
  template <class Integer>
  void appendNumber(Integer number) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, end);
  }

  bool writeDouble(double number) {
    if (!std::isfinite(number)) return false;
    char buffer[40];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    out += text;
    // Keep a number a number when read back: "1" would come back as an integer.
    if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
    return true;
  }

  void writeString(std::string_view text) {
    if (out.hasSink() && text.size() >= kRepeatableStringBytes) return writeRepeatableString(text);
    encodeString(out, text);
  }

  // A long string that a document may hold twice (a value both in a call and in its rendering, say):
  // written through a sink, where the text is not kept, its encoding is, so that a repeat costs a
  // comparison instead of a second escape scan. The string is only looked at, not copied: it belongs to
  // the members `writeJsonMembers` writes in one call.
  void writeRepeatableString(std::string_view text) {
    if (text != lastLongString_) {
      if (!holdsKeptBuffer_) {
        lastLongStringEncoding_ = std::move(keptEncodingBuffer());
        holdsKeptBuffer_ = true;
      }
      JsonWriteOutput encoding(std::move(lastLongStringEncoding_));
      encodeString(encoding, text);
      lastLongString_ = text;
      lastLongStringEncoding_ = std::move(encoding).take();
    }
    out.appendWritten(lastLongStringEncoding_);
  }

  // Runs of bytes that need no escape are found eight bytes at a time and appended whole; a byte at
  // a time made writing a large document several times slower than parsing it.
  void encodeString(JsonWriteOutput& to, std::string_view text) const {
    // A long string gets its room at once, with some to spare for escapes: growing by doubling towards
    // it would touch twice its size in fresh pages, which the allocator hands back to the system
    // after every large document, so each one would fault them in again.
    if (text.size() >= kLongStringBytes) to.reserve(to.size() + text.size() + text.size() / 16 + 2);
    to += '"';
    std::size_t runStart = 0;
    while (true) {
      const std::size_t runEnd = endOfPlainRun(text, runStart);
      to.append(text.data() + runStart, runEnd - runStart);
      if (runEnd == text.size()) break;
      appendEscape(to, static_cast<unsigned char>(text[runEnd]));
      runStart = runEnd + 1;
    }
    to += '"';
  }

  std::size_t endOfPlainRun(std::string_view text, std::size_t index) const {
    while (index + sizeof(std::uint64_t) <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + index, sizeof word);
      if (mayNeedEscape(word)) break;
      index += sizeof word;
    }
    const auto& escaped = options_.escapeSlash ? kJsonWriteEscapedBytesAndSlash : kJsonWriteEscapedBytes;
    while (index < text.size() && !escaped[static_cast<unsigned char>(text[index])]) ++index;
    return index;
  }

  // Whether any of the eight bytes needs an escape (exact as a whole, not per byte).
  bool mayNeedEscape(std::uint64_t word) const {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    const auto hasByteBelow = [](std::uint64_t bytes, std::uint64_t bound) {
      return (bytes - kOnes * bound) & ~bytes & kHighBits;
    };
    const auto hasByte = [&hasByteBelow](std::uint64_t bytes, unsigned char byte) {
      return hasByteBelow(bytes ^ (kOnes * byte), 1);
    };
    std::uint64_t found = hasByteBelow(word, 0x20) | hasByte(word, '"') | hasByte(word, '\\');
    if (options_.escapeSlash) found |= hasByte(word, '/');
    return found != 0;
  }

  static void appendEscape(JsonWriteOutput& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (byte) {
      case '"': out += "\\\""; return;
      case '\\': out += "\\\\"; return;
      case '\b': out += "\\b"; return;
      case '\f': out += "\\f"; return;
      case '\n': out += "\\n"; return;
      case '\r': out += "\\r"; return;
      case '\t': out += "\\t"; return;
      case '/': out += "\\/"; return;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0x0F]};
        out.append(escape, sizeof escape);
      }
    }
  }

  const JsonWriteOptions& options_;
  std::string_view lastLongString_;
  std::string lastLongStringEncoding_;
  bool holdsKeptBuffer_ = false;
};

}  // namespace

std::expected<std::string, JsonWriteError> writeJson(const Json& value, const JsonWriteOptions& options) {
  Writer writer(options);
  if (!writer.write(value)) return std::unexpected(JsonWriteError::nonFiniteNumber);
  return std::move(writer.out).take();
}

std::expected<void, JsonWriteError> writeJsonMembers(std::span<const JsonMemberReference> members,
                                                     const JsonTextSink& sink, const JsonWriteOptions& options) {
  Writer writer(options, &sink);
  if (!writer.writeObject(members)) return std::unexpected(JsonWriteError::nonFiniteNumber);
  writer.out.flush();
  return {};
}

// The writer with what the containers open at each depth need: whether a separator comes first.
class JsonTextWriter::Text {
 public:
  explicit Text(const JsonWriteOptions& options) : options_(options), writer_(options_) {}

  void open(char bracket) {
    separate();
    writer_.out += bracket;
    firstAtDepth_.push_back(true);
  }
  void close(char bracket) {
    firstAtDepth_.pop_back();
    writer_.out += bracket;
  }
  void name(std::string_view memberName) {
    separate();
    writer_.writeName(memberName);
    afterName_ = true;
  }
  void value(const Json& value) {
    separate();
    if (!writer_.write(value)) failed_ = true;
  }
  std::expected<std::string, JsonWriteError> take() && {
    if (failed_) return std::unexpected(JsonWriteError::nonFiniteNumber);
    return std::move(writer_.out).take();
  }

 private:
  // A comma before every element or member but the first; none between a name and its value.
  void separate() {
    if (afterName_) {
      afterName_ = false;
      return;
    }
    if (firstAtDepth_.empty()) return;
    if (!firstAtDepth_.back()) writer_.out += ',';
    firstAtDepth_.back() = false;
  }

  JsonWriteOptions options_;
  Writer writer_;
  std::vector<bool> firstAtDepth_;
  bool afterName_ = false;
  bool failed_ = false;
};

JsonTextWriter::JsonTextWriter(const JsonWriteOptions& options) : text_(std::make_unique<Text>(options)) {}
JsonTextWriter::~JsonTextWriter() = default;
void JsonTextWriter::beginObject() { text_->open('{'); }
void JsonTextWriter::endObject() { text_->close('}'); }
void JsonTextWriter::beginArray() { text_->open('['); }
void JsonTextWriter::endArray() { text_->close(']'); }
void JsonTextWriter::name(std::string_view memberName) { text_->name(memberName); }
void JsonTextWriter::value(const Json& value) { text_->value(value); }
std::expected<std::string, JsonWriteError> JsonTextWriter::take() && { return std::move(*text_).take(); }

}  // namespace foundation
