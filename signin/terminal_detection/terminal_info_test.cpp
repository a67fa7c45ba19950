#include "signin/terminal_detection/terminal_info.hpp"

#include <gtest/gtest.h>

namespace vaded_terminal_detection {
namespace {

TerminalInfo detect(std::map<std::string, std::string, std::less<>> variables) {
  return detect_terminal_info_from_env(Environment(platform::Environment::of(std::move(variables))));
}

TEST(TerminalDetection, KindsAndTokens) {
  struct Case {
    std::map<std::string, std::string, std::less<>> variables;
    TerminalKind kind;
    std::string token;
  };
  const Case cases[] = {
      {{}, TerminalKind::Unknown, "unknown"},
      {{{"TERM_PROGRAM", "iTerm.app"}, {"TERM_PROGRAM_VERSION", "3.5.0"}}, TerminalKind::Iterm2, "iTerm.app/3.5.0"},
      {{{"TERM_PROGRAM", "Apple_Terminal"}, {"TERM_PROGRAM_VERSION", "  "}}, TerminalKind::AppleTerminal, "Apple_Terminal"},
      {{{"TERM_PROGRAM", "My Term"}}, TerminalKind::Unknown, "My_Term"},
      {{{"TERM_PROGRAM", "   "}, {"KONSOLE_VERSION", "23.04"}}, TerminalKind::Konsole, "Konsole/23.04"},
      {{{"TMUX", "/tmp/t"}, {"TERM_PROGRAM", "TMUX"}, {"TERM_PROGRAM_VERSION", "3.4"}, {"ITERM_SESSION_ID", "x"}},
       TerminalKind::Iterm2, "iTerm.app"},
      {{{"WEZTERM_VERSION", ""}}, TerminalKind::WezTerm, "WezTerm"},
      {{{"TERM", "xterm-kitty"}}, TerminalKind::Kitty, "kitty"},
      {{{"TERM", "alacritty"}}, TerminalKind::Alacritty, "Alacritty"},
      {{{"TERM", "Alacritty"}}, TerminalKind::Unknown, "Alacritty"},
      {{{"TERM", "xterm-ghostty"}}, TerminalKind::Ghostty, "xterm-ghostty"},
      {{{"TERM", "dumb"}}, TerminalKind::Dumb, "dumb"},
      {{{"TERM", "xterm-256color"}}, TerminalKind::Unknown, "xterm-256color"},
      {{{"TERM_PROGRAM", "Gnome-Terminal"}}, TerminalKind::GnomeTerminal, "Gnome-Terminal"},
      {{{"TERM_PROGRAM", "tërm x"}}, TerminalKind::Unknown, "t_rm_x"},
      {{{"TERM_PROGRAM", "bad\xff"}, {"VTE_VERSION", "7200"}}, TerminalKind::Vte, "VTE/7200"},
  };
  for (const Case& c : cases) {
    const TerminalInfo info = detect(c.variables);
    EXPECT_EQ(info.kind, c.kind) << c.token;
    EXPECT_EQ(info.user_agent_token(), c.token);
  }
}

TEST(TerminalDetection, Multiplexers) {
  const TerminalInfo tmux = detect({{"TMUX", "/tmp/t"}, {"TERM_PROGRAM", "tmux"}, {"TERM_PROGRAM_VERSION", "3.4"}});
  EXPECT_EQ(tmux.multiplexer, (TerminalMultiplexer{TerminalMultiplexer::Kind::Tmux, "3.4"}));
  EXPECT_EQ(detect({{"TMUX", " "}}).multiplexer, std::nullopt);
  EXPECT_EQ(detect({{"ZELLIJ_VERSION", "0.40"}}).multiplexer, (TerminalMultiplexer{TerminalMultiplexer::Kind::Zellij, "0.40"}));
}

}  // namespace
}  // namespace vaded_terminal_detection
