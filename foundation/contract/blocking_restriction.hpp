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

namespace wayfern {
class SettingsFile;
class ThreadWindowBindingFile;
class WayfernApplication;
}  // namespace wayfern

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

// A contract violation naming `what` (of `subject`, a path say, when given), the caller and where it
// ran, when blocking is forbidden here.
void assertBlockingAllowed(std::string_view what, std::string_view subject = {},
                           std::source_location caller = std::source_location::current());

#else

class ScopedDisallowBlocking {
 public:
  explicit ScopedDisallowBlocking(const char*) noexcept {}
};
inline void assertBlockingAllowed(std::string_view, std::string_view = {},
                                  std::source_location = std::source_location::current()) {}

#endif

// Allows blocking on this thread while it lives, even on a strand or the marked main thread. Only the
// owners below may hold it, each because it must block where it runs: a store whose own executor is
// its blocking thread (the settings file, the thread-window binding file) and the application, whose
// start-up handler composes and starts its services before the main loop first turns and whose
// shut-down handler waits for their threads once it has ended. Anyone else moves the
// blocking call to the blocking executor.
class ScopedAllowBlocking {
 public:
  ~ScopedAllowBlocking();
  ScopedAllowBlocking(const ScopedAllowBlocking&) = delete;
  ScopedAllowBlocking& operator=(const ScopedAllowBlocking&) = delete;

 private:
  ScopedAllowBlocking() noexcept;

  friend class ::wayfern::SettingsFile;
  friend class ::wayfern::ThreadWindowBindingFile;
  friend class ::wayfern::WayfernApplication;
  // The restriction's own tests.
  friend struct BlockingRestrictionTestAccess;
};

#ifdef NDEBUG
inline ScopedAllowBlocking::ScopedAllowBlocking() noexcept = default;
inline ScopedAllowBlocking::~ScopedAllowBlocking() = default;
#endif

}  // namespace foundation
