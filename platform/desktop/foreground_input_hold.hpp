#pragma once
// The agent's foreground input to another application's window, as the rest of this process sees it:
// while a hold is out, no window of ours asks the window manager for the active window or the X server
// for the keyboard, since either would take the keys and clicks on their way to that window (X11 cannot
// hold them back). A request made meanwhile waits for the last hold to end and is made then. Any thread.
#include <functional>
#include <utility>

namespace platform {

class ForegroundInputHold {
 public:
  // Out from `hold` until destroyed (or moved from).
  class Held {
   public:
    Held() = default;
    Held(Held&& other) noexcept : out_(std::exchange(other.out_, false)) {}
    Held& operator=(Held&& other) noexcept;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { release(); }

    void release();

   private:
    friend class ForegroundInputHold;
    explicit Held(bool out) : out_(out) {}
    bool out_ = false;
  };

  // Taken by foreground input from its first event to its last.
  static Held hold();
  static bool isHeld();
  // Runs `request` now when no hold is out, else once the last one ends, on the thread that ends it
  // (a request that must run elsewhere posts itself there, and asks again when it gets there).
  static void whenReleased(std::function<void()> request);

 private:
  static void releaseOne();
};

}  // namespace platform
