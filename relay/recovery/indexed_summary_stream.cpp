#include "relay/recovery/indexed_summary_stream.hpp"

#include <vector>

#include "foundation/text/white_space.hpp"
#include "relay/body/json_object.hpp"

namespace relay {
namespace {

constexpr std::string_view kIndexPointerLead =
    "\n\n[App context recovery] Original images in input order, with tool call IDs: ";

std::vector<std::string_view> frameLines(std::string_view frame) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  for (;;) {
    const auto feed = frame.find('\n', at);
    if (feed == std::string_view::npos) {
      lines.push_back(frame.substr(at));
      return lines;
    }
    lines.push_back(frame.substr(at, feed - at));
    at = feed + 1;
  }
}

bool isDataLine(std::string_view line) { return line.size() >= 5 && line.starts_with("data:"); }

}  // namespace

std::optional<std::string> appendIndexToMessage(std::string_view item, std::string_view pointer) {
  auto message = JsonObject::parse(item);
  if (!message || message->stringField("type") != "message" || message->stringField("role") != "assistant") {
    return std::nullopt;
  }
  const auto rawContent = message->raw("content");
  const auto contentView = rawContent ? rawArrayElements(*rawContent) : std::nullopt;
  if (!contentView) return std::nullopt;
  std::vector<std::string> content(contentView->begin(), contentView->end());
  for (std::size_t index = content.size(); index-- > 0;) {
    auto part = JsonObject::parse(content[index]);
    if (!part) return std::nullopt;
    if (part->stringField("type") != "output_text") continue;
    const std::string text = part->stringField("text");
    if (foundation::text::isBlank(text)) continue;
    part->putString("text", text + std::string(pointer));
    content[index] = part->encode();
    std::string array = "[";
    for (const auto& element : content) {
      if (array.size() > 1) array += ',';
      array += element;
    }
    message->putRaw("content", array + "]");
    return message->encode();
  }
  return std::nullopt;
}

IndexedSummaryStream::IndexedSummaryStream(std::string_view indexPath)
    : pointer_(std::string(kIndexPointerLead) + std::string(indexPath)) {}

std::expected<std::string, std::string> IndexedSummaryStream::feed(std::string_view bytes) {
  reader_.feed(bytes);
  return drain(false);
}

std::expected<std::string, std::string> IndexedSummaryStream::finish() { return drain(true); }

std::expected<std::string, std::string> IndexedSummaryStream::drain(bool inputEnded) {
  std::string output;
  for (;;) {
    auto next = reader_.next(inputEnded);
    if (auto* frame = std::get_if<SSEFrameReader::Frame>(&next)) {
      auto rewritten = rewriteFrame(std::move(frame->bytes));
      // Frames already rewritten still go out ahead of the failure.
      if (!rewritten) return std::unexpected(rewritten.error());
      output += *rewritten;
      continue;
    }
    if (auto* failure = std::get_if<SSEFrameReader::Failure>(&next)) return std::unexpected(failure->text);
    return output;
  }
}

std::expected<std::string, std::string> IndexedSummaryStream::rewriteFrame(std::string frame) {
  const auto lines = frameLines(frame);
  std::string data;
  bool firstData = true;
  for (const auto line : lines) {
    if (!isDataLine(line)) continue;
    if (!firstData) data += '\n';
    data += foundation::text::trimmedWhiteSpace(line.substr(5));
    firstData = false;
  }
  auto event = JsonObject::parse(data);
  if (!event) return frame;
  const std::string type = event->stringField("type");
  bool changed = false;
  if (type == "response.output_item.done") {
    if (const auto item = event->raw("item")) {
      if (auto appended = appendIndexToMessage(*item, pointer_)) {
        event->putRaw("item", std::move(*appended));
        pointerAppended_ = true;
        changed = true;
      }
    }
  } else if (type == "response.completed") {
    if (!pointerAppended_) return std::unexpected(std::string("media recovery completed without an indexed summary"));
    const auto rawResponse = event->raw("response");
    auto response = rawResponse ? JsonObject::parse(*rawResponse) : std::unexpected(std::string());
    const auto rawOutput = response ? response->raw("output") : std::nullopt;
    const auto output = rawOutput ? rawArrayElements(*rawOutput) : std::nullopt;
    bool allObjects = output.has_value() && !output->empty();
    if (allObjects) {
      for (const auto element : *output) allObjects = allObjects && JsonObject::parse(element).has_value();
    }
    if (allObjects) {
      std::string array = "[";
      for (const auto element : *output) {
        if (array.size() > 1) array += ',';
        array += appendIndexToMessage(element, pointer_).value_or(std::string(element));
      }
      response->putRaw("output", array + "]");
      event->putRaw("response", response->encode());
      changed = true;
    }
  }
  if (!changed) return frame;
  std::string rebuilt;
  bool dataWritten = false;
  bool firstLine = true;
  for (const auto line : lines) {
    if (isDataLine(line)) {
      if (dataWritten) continue;
      dataWritten = true;
      if (!firstLine) rebuilt += '\n';
      rebuilt += "data: " + event->encode();
    } else {
      if (!firstLine) rebuilt += '\n';
      rebuilt += line;
    }
    firstLine = false;
  }
  return rebuilt;
}

}  // namespace relay
