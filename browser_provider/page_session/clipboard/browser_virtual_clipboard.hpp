#pragma once
// The clipboard of one broker client: programs never touch the user's clipboard, so what a program
// writes and what a page of its tabs reads and writes is this value. Shared by the client's request
// thread and the threads that answer its pages' clipboard calls; the lock is held only to copy or swap.
#include <expected>
#include <mutex>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

class BrowserVirtualClipboard {
 public:
  BrowserVirtualClipboard();

  // The items: an empty array until written.
  BrowserProgramJSONValue read() const;
  // Validated and normalised first (clipboard_items.hpp); a refusal leaves the value as it was.
  std::expected<void, BrowserProgramFailure> write(const foundation::Json& items);
  // Back to the empty array, once the client released all it held.
  void clear();

 private:
  mutable std::mutex lock_;
  BrowserProgramJSONValue items_;
};

}  // namespace browser_provider
