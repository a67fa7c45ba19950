#pragma once
// Lines from a descriptor that poll says is readable, read in chunks and split at line feeds.
#include <unistd.h>

#include <deque>
#include <string>

namespace stand_in_lifecycle_parent {

class LineReader {
 public:
  explicit LineReader(int descriptor) : descriptor_(descriptor) {}

  // Reads what is there; false once the descriptor reached its end.
  bool fill() {
    char buffer[4'096];
    const ssize_t count = ::read(descriptor_, buffer, sizeof buffer);
    if (count <= 0) return false;
    partial_.append(buffer, static_cast<std::size_t>(count));
    for (auto end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
      lines_.push_back(partial_.substr(0, end));
      partial_.erase(0, end + 1);
    }
    return true;
  }
  bool hasLine() const { return !lines_.empty(); }
  std::string take() {
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
  }

 private:
  int descriptor_;
  std::string partial_;
  std::deque<std::string> lines_;
};

}  // namespace stand_in_lifecycle_parent
