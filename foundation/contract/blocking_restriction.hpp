#pragma once
// Where blocking hurts, it is checked rather than written: code that blocks (a file read or write, an
// fsync, a wait for a process or a thread) calls `assertBlockingAllowed` first, and in debug builds that
// stops the program when it runs on an actor's strand (any Asio strand) or where a
// `ScopedDisallowBlocking` is in force, as on the GTK main thread. Move such a call to the blocking
// executor. Release builds compile the check out.
//
// Both marks are thread-local and scoped: hold them only across synchronous code, never across a
// `co_await`, which may resume the coroutine on another thread.
#include <source_location>
#include <string_view>

namespace foundation {

// How the marks of the main-loop dispatchers name the thread GTK runs on.
inline constexpr const char* kGtkMainThread = "the GTK main thread";

#ifndef NDEBUG

// Forbids blocking on this thread while it lives; `where` names the thread ("the GTK main thread").
class ScopedDisallowBlocking {
 public:
  explicit ScopedDisallowBlocking(const char* where) noexcept;
  ~ScopedDisallowBlocking();
  ScopedDisallowBlocking(const ScopedDisallowBlocking&) = delete;
  ScopedDisallowBlocking& operator=(const ScopedDisallowBlocking&) = delete;

 private:
  const char* previous_;
};

// Allows blocking on this thread while it lives, even on a strand. Only for code that must block
// where it runs, each use saying why.
class ScopedAllowBlocking {
 public:
  ScopedAllowBlocking() noexcept;
  ~ScopedAllowBlocking();
  ScopedAllowBlocking(const ScopedAllowBlocking&) = delete;
  ScopedAllowBlocking& operator=(const ScopedAllowBlocking&) = delete;
};

// A contract violation naming `what` (of `subject`, a path say, when given), the caller and where it
// ran, when blocking is forbidden here.
void assertBlockingAllowed(std::string_view what, std::string_view subject = {},
                           std::source_location caller = std::source_location::current());

#else

class ScopedDisallowBlocking {
 public:
  explicit ScopedDisallowBlocking(const char*) noexcept {}
};
class ScopedAllowBlocking {
 public:
  ScopedAllowBlocking() noexcept {}
};
inline void assertBlockingAllowed(std::string_view, std::string_view = {},
                                  std::source_location = std::source_location::current()) {}

#endif

}  // namespace foundation
