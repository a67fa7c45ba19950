#include "platform/call_stack.hpp"

#include <unwind.h>

namespace platform {
namespace {

struct Collection {
  std::vector<std::uintptr_t> addresses;
  std::size_t toSkip;
  std::size_t maximum;
};

_Unwind_Reason_Code collectFrame(_Unwind_Context* context, void* argument) {
  auto& collection = *static_cast<Collection*>(argument);
  if (collection.toSkip > 0) {
    --collection.toSkip;
    return _URC_NO_REASON;
  }
  if (collection.addresses.size() == collection.maximum) return _URC_END_OF_STACK;
  collection.addresses.push_back(static_cast<std::uintptr_t>(_Unwind_GetIP(context)));
  return _URC_NO_REASON;
}

}  // namespace

// The unwinder is asked directly (not through backtrace(), which sanitizers wrap in frames of their
// own). Not inlined, so that its own frame is always the first one and can be left out.
[[gnu::noinline]] std::vector<std::uintptr_t> captureReturnAddresses(std::size_t maximum) {
  Collection collection{{}, 1, maximum};
  collection.addresses.reserve(maximum);
  _Unwind_Backtrace(collectFrame, &collection);
  return collection.addresses;
}

}  // namespace platform
