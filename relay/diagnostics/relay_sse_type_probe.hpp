#pragma once
// Finds the `type` of each server-sent event in a byte stream without keeping the event: an
// incremental scan of the data lines' JSON, bounded (capture 512 bytes, 1,024 open brackets).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace relay {

class RelayEventTypeProbe {
 public:
  void feed(char byte);
  // How many of the leading bytes lie inside a JSON string that is not being captured and so change
  // nothing here (up to a quote, a backslash or a control character).
  std::size_t inertPrefix(std::string_view bytes) const;
  // The type found, when the scanned text is one complete JSON object with exactly one "type" string.
  std::string result() const;
  void reset() { *this = RelayEventTypeProbe(); }

 private:
  enum class Capture { nothing, name, type };
  std::vector<char> open_;
  bool inString_ = false;
  bool escaped_ = false;
  bool invalid_ = false;
  bool closed_ = false;
  char lastSignificant_ = 0;
  std::string currentName_;
  std::string type_;
  bool typeFound_ = false;
  std::string capture_;
  Capture capturing_ = Capture::nothing;
  bool captureAbandoned_ = false;
};

class RelaySSETypeProbe {
 public:
  // The event type when this byte ended an event (possibly empty); nothing otherwise.
  std::optional<std::string> feed(char byte);
  // How many of the leading bytes would change nothing but the line's length: they may be skipped.
  std::size_t inertPrefix(std::string_view bytes);

 private:
  std::string firstBytes_;
  bool dataLine_ = false;
  bool skipSpace_ = false;
  std::size_t lineLength_ = 0;
  RelayEventTypeProbe scanner_;
};

}  // namespace relay
