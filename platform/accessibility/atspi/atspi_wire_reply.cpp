#include "platform/accessibility/atspi/atspi_wire_reply.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

constexpr std::uint8_t kWireMethodCall = 1;
constexpr std::uint8_t kWireMethodReturn = 2;
constexpr std::uint8_t kWireSignal = 4;
constexpr std::uint8_t kFieldReplySerial = 5;
constexpr std::uint8_t kFieldSignature = 8;
constexpr std::uint8_t kFieldUnixFds = 9;
// D-Bus allows 32 nested arrays and 32 nested structures; deeper values are left to GDBus, which refuses them.
constexpr int kWireMostNesting = 64;
constexpr std::size_t kWireFixedHeader = 16;

constexpr std::size_t wireRoundUp(std::size_t value, std::size_t to) { return (value + to - 1) / to * to; }

// The length of the complete type that starts `signature`, in a type string already found valid.
std::size_t completeTypeLength(std::string_view signature) {
  if (signature.empty()) return 0;
  if (signature[0] == 'a') return 1 + completeTypeLength(signature.substr(1));
  if (signature[0] != '(' && signature[0] != '{') return 1;
  const char close = signature[0] == '(' ? ')' : '}';
  std::size_t at = 1;
  while (at < signature.size() && signature[at] != close) {
    const auto member = completeTypeLength(signature.substr(at));
    if (member == 0) return 0;
    at += member;
  }
  return at < signature.size() ? at + 1 : 0;
}

// How a type is laid out in a GVariant: its alignment, and its size when that is fixed (0: variable).
struct VariantLayout {
  std::size_t alignment = 1;
  std::size_t fixedSize = 0;
};

VariantLayout variantLayoutOf(std::string_view type) {
  switch (type[0]) {
    case 'y':
    case 'b':
      return {1, 1};
    case 'n':
    case 'q':
      return {2, 2};
    case 'i':
    case 'u':
    case 'h':
      return {4, 4};
    case 'x':
    case 't':
    case 'd':
      return {8, 8};
    case 'v':
      return {8, 0};
    case 'a':
      return {variantLayoutOf(type.substr(1)).alignment, 0};
    case '(':
    case '{': {
      VariantLayout tuple;
      std::size_t end = 0;
      bool fixed = true;
      for (std::size_t at = 1; type[at] != ')' && type[at] != '}';) {
        const auto length = completeTypeLength(type.substr(at));
        const auto member = variantLayoutOf(type.substr(at, length));
        tuple.alignment = std::max(tuple.alignment, member.alignment);
        end = wireRoundUp(end, member.alignment) + member.fixedSize;
        fixed = fixed && member.fixedSize != 0;
        at += length;
      }
      // The empty tuple is one byte.
      if (fixed) tuple.fixedSize = end == 0 ? 1 : wireRoundUp(end, tuple.alignment);
      return tuple;
    }
    default:
      return {1, 0};  // strings, object paths, signatures
  }
}

std::size_t wireAlignmentOf(char type) {
  switch (type) {
    case 'n':
    case 'q':
      return 2;
    case 'b':
    case 'i':
    case 'u':
    case 'h':
    case 's':
    case 'o':
    case 'a':
      return 4;
    case 'x':
    case 't':
    case 'd':
    case '(':
    case '{':
      return 8;
    default:
      return 1;  // bytes, signatures, variants
  }
}

std::uint32_t wireUint32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The framing offset size GLib gives a container of `body` bytes followed by `offsets` offsets.
std::size_t offsetSizeOf(std::size_t body, std::size_t offsets) {
  if (offsets == 0) return 0;
  if (body + offsets <= 0xff) return 1;
  if (body + 2 * offsets <= 0xffff) return 2;
  if (body + 4 * offsets <= 0xffffffffULL) return 4;
  return 8;
}

// Reads values in the wire's little-endian form and writes each in a GVariant's serialised normal form,
// checking what GDBus checks: strings are UTF-8 without a nul, paths and signatures well formed, booleans
// 0 or 1. The output's offsets are those of the outermost value, which starts at 0.
class WireToVariant {
 public:
  // `ends` holds the ends of the members of the containers being written, a stack they share.
  WireToVariant(const std::uint8_t* input, std::size_t size, std::vector<std::uint8_t>& output,
                std::vector<std::size_t>& ends)
      : input_(input), size_(size), output_(output), ends_(ends) {}

  bool value(std::string_view type, int depth) {
    if (depth > kWireMostNesting || !alignInput(wireAlignmentOf(type[0]))) return false;
    switch (type[0]) {
      case 'y':
        return copyFixed(1, 1);
      case 'b': {
        if (!has(4)) return false;
        const auto flag = wireUint32(input_ + at_);
        if (flag > 1) return false;
        at_ += 4;
        output_.push_back(static_cast<std::uint8_t>(flag));
        return true;
      }
      case 'n':
      case 'q':
        return copyFixed(2, 2);
      case 'i':
      case 'u':
        return copyFixed(4, 4);
      case 'x':
      case 't':
      case 'd':
        return copyFixed(8, 8);
      case 's':
      case 'o':
        return text(type[0]);
      case 'g':
        return signature().has_value();
      case 'v':
        return variant(depth);
      case 'a':
        return array(type.substr(1), depth);
      case '(':
      case '{':
        return tuple(type, depth);
      default:
        return false;  // file descriptors: none come on this connection
    }
  }

  bool atEnd() const { return at_ == size_; }

 private:
  bool has(std::size_t bytes) const { return size_ - at_ >= bytes; }
  bool alignInput(std::size_t to) {
    at_ = wireRoundUp(at_, to);
    return at_ <= size_;
  }
  void alignOutput(std::size_t to) { output_.resize(wireRoundUp(output_.size(), to), 0); }

  bool copyFixed(std::size_t size, std::size_t alignment) {
    if (!has(size)) return false;
    alignOutput(alignment);
    output_.insert(output_.end(), input_ + at_, input_ + at_ + size);
    at_ += size;
    return true;
  }

  bool text(char type) {
    if (!has(4)) return false;
    const std::size_t length = wireUint32(input_ + at_);
    at_ += 4;
    if (!has(length + 1) || input_[at_ + length] != 0) return false;
    const auto* start = reinterpret_cast<const char*>(input_ + at_);
    // A nul inside fails both checks.
    if (type == 's' ? !g_utf8_validate(start, static_cast<gssize>(length), nullptr)
                    : std::memchr(start, 0, length) != nullptr || !g_variant_is_object_path(start)) {
      return false;
    }
    output_.insert(output_.end(), input_ + at_, input_ + at_ + length + 1);
    at_ += length + 1;
    return true;
  }

  std::optional<std::string_view> signature() {
    if (!has(1)) return std::nullopt;
    const std::size_t length = input_[at_];
    if (!has(length + 2) || input_[at_ + 1 + length] != 0) return std::nullopt;
    const auto* start = reinterpret_cast<const char*>(input_ + at_ + 1);
    if (std::memchr(start, 0, length) != nullptr || !g_variant_is_signature(start)) return std::nullopt;
    output_.insert(output_.end(), input_ + at_ + 1, input_ + at_ + 2 + length);
    at_ += length + 2;
    return std::string_view(start, length);
  }

  bool variant(int depth) {
    // The type is read as a signature, then moved behind the value, as a GVariant holds it.
    const auto mark = output_.size();
    const auto type = signature();
    if (!type || type->empty() || completeTypeLength(*type) != type->size()) return false;
    output_.resize(mark);
    alignOutput(8);
    if (!value(*type, depth + 1)) return false;
    output_.push_back(0);
    output_.insert(output_.end(), type->begin(), type->end());
    return true;
  }

  bool array(std::string_view elementAndRest, int depth) {
    if (!has(4)) return false;
    const std::size_t length = wireUint32(input_ + at_);
    at_ += 4;
    const auto element = elementAndRest.substr(0, completeTypeLength(elementAndRest));
    if (!alignInput(wireAlignmentOf(element[0])) || !has(length)) return false;
    const auto end = at_ + length;
    const auto layout = variantLayoutOf(element);
    alignOutput(layout.alignment);
    const auto start = output_.size();
    const auto firstEnd = ends_.size();
    while (at_ < end) {
      alignOutput(layout.alignment);
      if (!value(element, depth + 1)) return false;
      if (layout.fixedSize == 0) ends_.push_back(output_.size() - start);
    }
    if (at_ != end) return false;
    writeOffsets(start, firstEnd, false);
    return true;
  }

  bool tuple(std::string_view type, int depth) {
    const auto layout = variantLayoutOf(type);
    alignOutput(layout.alignment);
    const auto start = output_.size();
    const auto firstEnd = ends_.size();
    for (std::size_t at = 1; type[at] != ')' && type[at] != '}';) {
      const auto member = type.substr(at, completeTypeLength(type.substr(at)));
      at += member.size();
      const auto memberLayout = variantLayoutOf(member);
      alignOutput(memberLayout.alignment);
      if (!value(member, depth + 1)) return false;
      const bool last = type[at] == ')' || type[at] == '}';
      if (memberLayout.fixedSize == 0 && !last) ends_.push_back(output_.size() - start);
    }
    if (layout.fixedSize != 0) {
      output_.resize(start + layout.fixedSize, 0);
    } else {
      // A tuple's offsets are written from its end backwards.
      writeOffsets(start, firstEnd, true);
    }
    return true;
  }

  // Writes the container's member ends, those of the stack from `firstEnd` on, and takes them off it.
  void writeOffsets(std::size_t start, std::size_t firstEnd, bool backwards) {
    if (backwards) std::reverse(ends_.begin() + static_cast<std::ptrdiff_t>(firstEnd), ends_.end());
    const auto size = offsetSizeOf(output_.size() - start, ends_.size() - firstEnd);
    for (auto end = firstEnd; end < ends_.size(); ++end) {
      for (std::size_t byte = 0; byte < size; ++byte)
        output_.push_back(static_cast<std::uint8_t>(ends_[end] >> (8 * byte)));
    }
    ends_.resize(firstEnd);
  }

  const std::uint8_t* input_;
  std::size_t size_;
  std::size_t at_ = 0;
  std::vector<std::uint8_t>& output_;
  std::vector<std::size_t>& ends_;
};

enum class FastRead { reply, notAReply, leftToGDBus };

// A little-endian method return read in one pass.
FastRead readMethodReturn(const std::uint8_t* bytes, std::size_t size, AtspiWireReply& read) {
  if (size < kWireFixedHeader || bytes[0] != 'l' || bytes[3] != 1) {
    return FastRead::leftToGDBus;
  }
  if (bytes[1] == kWireMethodCall || bytes[1] == kWireSignal) return FastRead::notAReply;
  if (bytes[1] != kWireMethodReturn) return FastRead::leftToGDBus;
  const std::size_t bodyLength = wireUint32(bytes + 4);
  const std::size_t fieldsEnd = kWireFixedHeader + wireUint32(bytes + 12);
  if (fieldsEnd > size || wireRoundUp(fieldsEnd, 8) + bodyLength != size) return FastRead::leftToGDBus;

  std::optional<std::uint32_t> replySerial;
  std::string_view signature;
  for (std::size_t at = kWireFixedHeader; at < fieldsEnd;) {
    at = wireRoundUp(at, 8);
    if (at + 4 > fieldsEnd || bytes[at + 1] != 1 || bytes[at + 3] != 0) return FastRead::leftToGDBus;
    const auto code = bytes[at];
    const char type = static_cast<char>(bytes[at + 2]);
    at += 4;
    if (type == 'u') {
      at = wireRoundUp(at, 4);
      if (at + 4 > fieldsEnd) return FastRead::leftToGDBus;
      const auto number = wireUint32(bytes + at);
      if (code == kFieldReplySerial) replySerial = number;
      if (code == kFieldUnixFds && number != 0) return FastRead::leftToGDBus;
      at += 4;
    } else if (type == 'g') {
      if (at >= fieldsEnd || at + bytes[at] + 2 > fieldsEnd || bytes[at + 1 + bytes[at]] != 0)
        return FastRead::leftToGDBus;
      if (code == kFieldSignature)
        signature = std::string_view(reinterpret_cast<const char*>(bytes + at + 1), bytes[at]);
      at += bytes[at] + 2;
    } else if (type == 's' || type == 'o') {
      at = wireRoundUp(at, 4);
      if (at + 4 > fieldsEnd || at + 4 + wireUint32(bytes + at) + 1 > fieldsEnd) return FastRead::leftToGDBus;
      at += 4 + wireUint32(bytes + at) + 1;
    } else {
      return FastRead::leftToGDBus;
    }
  }
  if (!replySerial) return FastRead::leftToGDBus;
  auto body = atspiVariantOfWireBody(signature, bytes + wireRoundUp(fieldsEnd, 8), bodyLength);
  if (!body) return FastRead::leftToGDBus;
  read.replySerial = *replySerial;
  read.reply = std::move(*body);
  return FastRead::reply;
}

}  // namespace

std::optional<AtspiVariant> atspiVariantOfWireBody(std::string_view signature, const std::uint8_t* body,
                                                   std::size_t size) {
  // A header's signature is followed by its nul.
  if (G_BYTE_ORDER != G_LITTLE_ENDIAN ||
      (!signature.empty() &&
       (std::memchr(signature.data(), 0, signature.size()) != nullptr || !g_variant_is_signature(signature.data())))) {
    return std::nullopt;
  }
  thread_local std::string typeString;
  typeString.assign(1, '(').append(signature).push_back(')');
  thread_local std::vector<std::uint8_t> serialised;
  thread_local std::vector<std::size_t> ends;
  serialised.clear();
  ends.clear();
  WireToVariant writer(body, size, serialised, ends);
  if (!writer.value(typeString, 0) || !writer.atEnd()) return std::nullopt;
  GBytes* data = g_bytes_new(serialised.data(), serialised.size());
  // Untrusted: GLib still checks what it reads of the bytes.
  GVariant* value = g_variant_new_from_bytes(G_VARIANT_TYPE(typeString.c_str()), data, FALSE);
  g_bytes_unref(data);
  return AtspiVariant(g_variant_ref_sink(value));
}

std::optional<AtspiWireReply> readAtspiWireReply(const std::uint8_t* bytes, std::size_t size) {
  AtspiWireReply read;
  switch (readMethodReturn(bytes, size, read)) {
    case FastRead::reply:
      return read;
    case FastRead::notAReply:
      return std::nullopt;
    case FastRead::leftToGDBus:
      break;
  }
  GError* error = nullptr;
  GDBusMessage* message =
      g_dbus_message_new_from_blob(const_cast<guchar*>(bytes), size, G_DBUS_CAPABILITY_FLAGS_NONE, &error);
  if (message == nullptr) {
    if (error != nullptr) g_error_free(error);
    return std::nullopt;
  }
  const auto type = g_dbus_message_get_message_type(message);
  std::optional<AtspiWireReply> reply;
  if (type == G_DBUS_MESSAGE_TYPE_METHOD_RETURN || type == G_DBUS_MESSAGE_TYPE_ERROR) {
    reply = AtspiWireReply{g_dbus_message_get_reply_serial(message), atspiReplyOfMessage(message)};
  }
  g_object_unref(message);
  return reply;
}

AtspiReply atspiReplyOfMessage(GDBusMessage* message) {
  if (g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_ERROR) {
    GError* error = nullptr;
    g_dbus_message_to_gerror(message, &error);
    auto failure = atspiCallErrorOf(error);
    if (error != nullptr) g_error_free(error);
    return std::unexpected(std::move(failure));
  }
  GVariant* body = g_dbus_message_get_body(message);
  AtspiVariant value(body != nullptr ? g_variant_ref(body) : g_variant_ref_sink(g_variant_new_tuple(nullptr, 0)));
  // GDBus builds a body as a tree of values, one allocation each: flattened into one buffer it costs a
  // fraction to keep, look into and free, for the thousands a batch holds.
  g_variant_get_data(value.get());
  return value;
}

}  // namespace platform
