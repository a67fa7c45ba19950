#pragma once
// Which terminal program the sign-in program runs in, and in which multiplexer, from environment
// variables alone; and the short token the User-Agent text ends with.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"
#include "platform/environment.hpp"

namespace vaded_terminal_detection {

FOUNDATION_NAMED_ENUM(TerminalKind, AppleTerminal, Ghostty, Iterm2, WarpTerminal, VsCode, WezTerm, Kitty, Alacritty,
                      Konsole, GnomeTerminal, Vte, WindowsTerminal, Dumb, Unknown)

struct TerminalMultiplexer {
  enum class Kind { Tmux, Zellij };
  Kind kind;
  std::optional<std::string> version;
  friend bool operator==(const TerminalMultiplexer&, const TerminalMultiplexer&) = default;
};

// The variables as detection reads them: a value that is not valid UTF-8 counts as unset (and is
// reported with a warning each time it is read).
class Environment {
 public:
  explicit Environment(platform::Environment variables) : variables_(std::move(variables)) {}
  std::optional<std::string> var(std::string_view name) const;
  bool has(std::string_view name) const { return var(name).has_value(); }
  // The value as read when something is left after trimming white space; none otherwise.
  std::optional<std::string> var_non_empty(std::string_view name) const;
  bool has_non_empty(std::string_view name) const { return var_non_empty(name).has_value(); }

 private:
  platform::Environment variables_;
};

struct TerminalInfo {
  TerminalKind kind = TerminalKind::Unknown;
  std::optional<std::string> term_program;
  std::optional<std::string> version;
  std::optional<std::string> term;
  std::optional<TerminalMultiplexer> multiplexer;

  static TerminalInfo from_term(std::string term, std::optional<TerminalMultiplexer> multiplexer);
  // The sanitised token: letters, digits, "-", "_", "." and "/" kept, every other character one "_".
  std::string user_agent_token() const;
  friend bool operator==(const TerminalInfo&, const TerminalInfo&) = default;
};

TerminalInfo detect_terminal_info_from_env(const Environment& environment);

// Detected from the process environment on the first call, then kept.
TerminalInfo terminal_info();
std::string user_agent();

}  // namespace vaded_terminal_detection
