#include "app/computer_use/program_host/computer_program_cell_output.hpp"

#include <algorithm>

#include "foundation/text/utf8.hpp"

namespace wayfern {

namespace {
constexpr std::size_t kErrorTextBytes = 1024;

// "1 native call", "2 native calls".
std::string counted(std::int64_t count, std::string_view thing) {
  return std::to_string(count) + " " + std::string(thing) + (count == 1 ? "" : "s");
}
}  // namespace

std::expected<std::vector<ComputerProgramCellOutput::Item>, ComputerProgramOutputLimitExceeded>
ComputerProgramCellOutput::append(std::vector<Item> items) {
  auto images = emittedImages_;
  std::int64_t allBytes = 0;
  std::int64_t textBytes = 0;
  for (auto& item : items) {
    if (item.kind() == Item::Case::inputImage) {
      if (const auto earlier = images.find(item.value()); earlier != images.end()) {
        item = Item::inputText(ComputerProgramAnswerTexts::repeatedImage(earlier->second));
      } else {
        images.emplace(item.value(), images.size() + 1);
      }
    }
    const auto bytes = static_cast<std::int64_t>(item.value().size());
    allBytes += bytes;
    if (item.kind() == Item::Case::inputText) textBytes += bytes;
  }
  if (outputBytes_ + allBytes > kComputerProgramOutputByteLimit ||
      textOutputBytes_ + textBytes > kComputerProgramTextOutputByteLimit ||
      items_.size() + items.size() > kComputerProgramOutputItemLimit) {
    return std::unexpected(ComputerProgramOutputLimitExceeded{});
  }
  outputBytes_ += allBytes;
  textOutputBytes_ += textBytes;
  emittedImages_ = std::move(images);
  items_.insert(items_.end(), items.begin(), items.end());
  return items;
}

std::int64_t ComputerProgramCellOutput::remainingTextBytes() const {
  return std::max<std::int64_t>(0, kComputerProgramTextOutputByteLimit - textOutputBytes_);
}

std::int64_t ComputerProgramCellOutput::remainingItems() const {
  return std::max<std::int64_t>(0, static_cast<std::int64_t>(kComputerProgramOutputItemLimit) -
                                       static_cast<std::int64_t>(items_.size()));
}

namespace ComputerProgramAnswerTexts {

std::string firstKibibyte(std::string_view text) {
  return foundation::text::replacingInvalidUTF8(text.substr(0, std::min(text.size(), kErrorTextBytes)));
}

std::string programError(std::string_view error) {
  std::string text = "Program error: " + firstKibibyte(error);
  if (error.size() > kErrorTextBytes) text += " [program error truncated at 1024 UTF-8 bytes]";
  return text;
}

std::string receipt(bool completed, std::int64_t nativeCalls, std::int64_t completedActions) {
  return "Computer program " + std::string(completed ? "completed" : "stopped") + "; " +
         counted(nativeCalls, "native call") + ", " + counted(completedActions, "action call") +
         " returned without a native error. Target content and task completion are not established by this receipt.";
}

std::string repeatedImage(std::size_t number) {
  return "Image bytes match image " + std::to_string(number) + " already emitted in this program.";
}

}  // namespace ComputerProgramAnswerTexts

}  // namespace wayfern
