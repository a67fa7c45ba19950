#include "foundation/contract/blocking_restriction.hpp"

#ifndef NDEBUG

#include <boost/asio/detail/call_stack.hpp>
#include <boost/asio/strand.hpp>

#include <string>
#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace foundation {
namespace {

thread_local const char* blockingDisallowedWhere = nullptr;
thread_local int blockingAllowedDepth = 0;

// Asio keeps, per thread, the strands whose handlers run on it; any one of them is an actor's strand.
bool runsOnAStrand() noexcept {
  using StrandImplementation = boost::asio::detail::strand_executor_service::strand_impl;
  return boost::asio::detail::call_stack<StrandImplementation>::top() != nullptr;
}

}  // namespace

ScopedDisallowBlocking::ScopedDisallowBlocking(const char* where) noexcept
    : previous_(std::exchange(blockingDisallowedWhere, where)) {}

ScopedDisallowBlocking::~ScopedDisallowBlocking() { blockingDisallowedWhere = previous_; }

ScopedAllowBlocking::ScopedAllowBlocking() noexcept { ++blockingAllowedDepth; }

ScopedAllowBlocking::~ScopedAllowBlocking() { --blockingAllowedDepth; }

void assertBlockingAllowed(std::string_view what, std::string_view subject, std::source_location caller) {
  if (blockingAllowedDepth > 0) return;
  const char* where = blockingDisallowedWhere != nullptr ? blockingDisallowedWhere
                      : runsOnAStrand()                  ? "an actor's strand"
                                                         : nullptr;
  if (where == nullptr) return;
  contractViolation(std::string(what) + (subject.empty() ? "" : " of " + std::string(subject)) + " blocked on " + where + " (" + caller.function_name() + ", " + caller.file_name() +
                    ":" + std::to_string(caller.line()) + "); run it on the blocking executor");
}

}  // namespace foundation

#endif
