#pragma once
// KeyboardActivity: when the session's keyboards last pressed a key, as the server took it: a key of a
// keyboard device (a person's), and a key some client faked through the server's test extension (a
// program's, this one's among them, or a person's driven through such a tool). Safe from any thread.
#include <chrono>
#include <optional>

namespace platform {

struct KeyPressTimes {
  std::optional<std::chrono::steady_clock::time_point> device;
  std::optional<std::chrono::steady_clock::time_point> faked;
  friend bool operator==(const KeyPressTimes&, const KeyPressTimes&) = default;
};

class KeyboardActivity {
 public:
  virtual ~KeyboardActivity() = default;
  // Since the activity was first watched; nothing for a kind no key of which was seen.
  virtual KeyPressTimes lastKeyPresses() = 0;
};

}  // namespace platform
