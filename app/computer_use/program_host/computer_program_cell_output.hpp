#pragma once
// What one program execution has put into the tool's answer so far, under the execution's budgets:
// at most 126 items, 120,832 UTF-8 bytes of text and 33,544,192 bytes in all (texts plus image URL
// texts). An image already emitted in the execution is replaced by a text naming its number.
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <vector>

#include "app/computer_use/tool_values/computer_tool_content_item.hpp"

namespace wayfern {

inline constexpr std::size_t kComputerProgramOutputItemLimit = 126;
inline constexpr std::int64_t kComputerProgramTextOutputByteLimit = 120'832;
inline constexpr std::int64_t kComputerProgramOutputByteLimit = 33'544'192;

struct ComputerProgramOutputLimitExceeded {};

class ComputerProgramCellOutput {
 public:
  using Item = ComputerToolContentItem;

  // All of `items` or, past a budget, nothing (neither items, counts nor image numbers). Gives the
  // items as appended (repeated images replaced).
  std::expected<std::vector<Item>, ComputerProgramOutputLimitExceeded> append(std::vector<Item> items);

  const std::vector<Item>& items() const { return items_; }
  std::int64_t remainingTextBytes() const;
  std::int64_t remainingItems() const;

 private:
  std::vector<Item> items_;
  std::map<std::string, std::size_t, std::less<>> emittedImages_;  // image URL -> its 1-based number
  std::int64_t outputBytes_ = 0;
  std::int64_t textOutputBytes_ = 0;
};

// The texts of an execution's answer.
namespace ComputerProgramAnswerTexts {

inline constexpr std::string_view kResetNotice =
    "Computer JavaScript session was reset; previous variables and handles no longer exist. This does not mean "
    "the application or its windows restarted or changed. Recreate handles for still-valid window identities; "
    "preserve already observed content and completed actions.";
inline constexpr std::string_view kNewSessionNotice =
    "New Computer session; no variables or objects from previous sessions exist.";
inline constexpr std::string_view kUnfinishedOperationReset =
    "Computer JavaScript session reset because the program ended with an unfinished native operation. This is "
    "not evidence of application-window reconstruction.";

std::string programError(std::string_view error);
std::string receipt(bool completed, std::int64_t nativeCalls, std::int64_t completedActions);
std::string repeatedImage(std::size_t number);
// The first 1024 UTF-8 bytes, a character cut at the limit repaired with a replacement character.
std::string firstKibibyte(std::string_view text);

}  // namespace ComputerProgramAnswerTexts

}  // namespace wayfern
