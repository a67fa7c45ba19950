#include "platform/call_stack.hpp"

#include <execinfo.h>

namespace platform {

// Not inlined, so that its own frame is always the first one backtrace gives and can be left out.
[[gnu::noinline]] std::vector<std::uintptr_t> captureReturnAddresses(std::size_t maximum) {
  std::vector<void*> frames(maximum + 1);
  const int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
  std::vector<std::uintptr_t> addresses;
  for (int index = 1; index < count; ++index)
    addresses.push_back(reinterpret_cast<std::uintptr_t>(frames[static_cast<std::size_t>(index)]));
  return addresses;
}

}  // namespace platform
