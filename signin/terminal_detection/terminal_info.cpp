#include "signin/terminal_detection/terminal_info.hpp"

#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"
#include "signin/http/log_event.hpp"

namespace vaded_terminal_detection {
namespace {

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t index = 0; index < text.size(); ++index) {
    const char c = text[index];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower[index]) return false;
  }
  return true;
}

TerminalKind kind_of_program_name(std::string_view term_program) {
  std::string name;
  for (const char c : foundation::text::trimmedWhiteSpace(term_program)) {
    if (c == ' ' || c == '-' || c == '.' || c == '_') continue;
    name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  struct Entry {
    std::string_view name;
    TerminalKind kind;
  };
  static constexpr Entry kProgramNames[] = {
      {"appleterminal", TerminalKind::AppleTerminal}, {"ghostty", TerminalKind::Ghostty},
      {"iterm", TerminalKind::Iterm2},                {"iterm2", TerminalKind::Iterm2},
      {"itermapp", TerminalKind::Iterm2},             {"warp", TerminalKind::WarpTerminal},
      {"warpterminal", TerminalKind::WarpTerminal},   {"vscode", TerminalKind::VsCode},
      {"wezterm", TerminalKind::WezTerm},             {"kitty", TerminalKind::Kitty},
      {"alacritty", TerminalKind::Alacritty},         {"konsole", TerminalKind::Konsole},
      {"gnometerminal", TerminalKind::GnomeTerminal}, {"vte", TerminalKind::Vte},
      {"windowsterminal", TerminalKind::WindowsTerminal}, {"dumb", TerminalKind::Dumb},
  };
  for (const Entry& entry : kProgramNames) {
    if (entry.name == name) return entry.kind;
  }
  return TerminalKind::Unknown;
}

struct KindToken {
  std::string_view token;
  bool takes_version;
};

KindToken token_of(TerminalKind kind) {
  switch (kind) {
    case TerminalKind::AppleTerminal: return {"Apple_Terminal", true};
    case TerminalKind::Ghostty: return {"Ghostty", true};
    case TerminalKind::Iterm2: return {"iTerm.app", true};
    case TerminalKind::WarpTerminal: return {"WarpTerminal", true};
    case TerminalKind::VsCode: return {"vscode", true};
    case TerminalKind::WezTerm: return {"WezTerm", true};
    case TerminalKind::Kitty: return {"kitty", false};
    case TerminalKind::Alacritty: return {"Alacritty", false};
    case TerminalKind::Konsole: return {"Konsole", true};
    case TerminalKind::GnomeTerminal: return {"gnome-terminal", false};
    case TerminalKind::Vte: return {"VTE", true};
    case TerminalKind::WindowsTerminal: return {"WindowsTerminal", false};
    case TerminalKind::Dumb: return {"dumb", false};
    case TerminalKind::Unknown: break;
  }
  return {"unknown", false};
}

std::optional<TerminalMultiplexer> detect_multiplexer(const Environment& environment) {
  if (environment.has_non_empty("TMUX") || environment.has_non_empty("TMUX_PANE")) {
    const auto program = environment.var("TERM_PROGRAM");
    const bool tmux_program = program && equals_ignoring_ascii_case(*program, "tmux");
    return TerminalMultiplexer{TerminalMultiplexer::Kind::Tmux,
                               tmux_program ? environment.var_non_empty("TERM_PROGRAM_VERSION") : std::nullopt};
  }
  if (environment.has_non_empty("ZELLIJ") || environment.has_non_empty("ZELLIJ_SESSION_NAME") ||
      environment.has_non_empty("ZELLIJ_VERSION")) {
    return TerminalMultiplexer{TerminalMultiplexer::Kind::Zellij, environment.var_non_empty("ZELLIJ_VERSION")};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Environment::var(std::string_view name) const {
  auto value = variables_.value(name);
  if (!value) return std::nullopt;
  if (!foundation::text::isValidUTF8(*value)) {
    vaded_http_client::write_log_event({vaded_http_client::LogLevel::warn, "vaded_terminal_detection",
                                        "failed to read env var " + std::string(name) + ": value not valid UTF-8", {}});
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> Environment::var_non_empty(std::string_view name) const {
  auto value = var(name);
  if (!value || foundation::text::isBlank(*value)) return std::nullopt;
  return value;
}

TerminalInfo TerminalInfo::from_term(std::string term, std::optional<TerminalMultiplexer> multiplexer) {
  TerminalKind kind = TerminalKind::Unknown;
  if (term == "xterm-ghostty") kind = TerminalKind::Ghostty;
  if (term == "wezterm" || term == "wezterm-mux") kind = TerminalKind::WezTerm;
  if (term == "dumb") kind = TerminalKind::Dumb;
  return {kind, std::nullopt, std::nullopt, std::move(term), std::move(multiplexer)};
}

TerminalInfo detect_terminal_info_from_env(const Environment& environment) {
  auto multiplexer = detect_multiplexer(environment);
  auto with_kind = [&](TerminalKind kind, std::optional<std::string> version = std::nullopt) {
    return TerminalInfo{kind, std::nullopt, std::move(version), std::nullopt, multiplexer};
  };
  if (auto program = environment.var_non_empty("TERM_PROGRAM"); program && !equals_ignoring_ascii_case(*program, "tmux")) {
    return TerminalInfo{kind_of_program_name(*program), program, environment.var_non_empty("TERM_PROGRAM_VERSION"),
                        std::nullopt, multiplexer};
  }
  if (environment.has_non_empty("GHOSTTY_RESOURCES_DIR")) return with_kind(TerminalKind::Ghostty);
  if (environment.has("WEZTERM_VERSION")) return with_kind(TerminalKind::WezTerm, environment.var_non_empty("WEZTERM_VERSION"));
  if (environment.has("ITERM_SESSION_ID") || environment.has("ITERM_PROFILE") || environment.has("ITERM_PROFILE_NAME")) {
    return with_kind(TerminalKind::Iterm2);
  }
  if (environment.has("TERM_SESSION_ID")) return with_kind(TerminalKind::AppleTerminal);
  const auto term = environment.var("TERM");
  if (environment.has("KITTY_WINDOW_ID") || (term && term->find("kitty") != std::string::npos)) {
    return with_kind(TerminalKind::Kitty);
  }
  if (environment.has("ALACRITTY_SOCKET") || (term && *term == "alacritty")) return with_kind(TerminalKind::Alacritty);
  if (environment.has("KONSOLE_VERSION")) return with_kind(TerminalKind::Konsole, environment.var_non_empty("KONSOLE_VERSION"));
  if (environment.has("GNOME_TERMINAL_SCREEN")) return with_kind(TerminalKind::GnomeTerminal);
  if (environment.has("VTE_VERSION")) return with_kind(TerminalKind::Vte, environment.var_non_empty("VTE_VERSION"));
  if (environment.has("WT_SESSION")) return with_kind(TerminalKind::WindowsTerminal);
  if (term) return TerminalInfo::from_term(*term, multiplexer);
  return with_kind(TerminalKind::Unknown);
}

std::string TerminalInfo::user_agent_token() const {
  std::string raw;
  if (term_program) {
    raw = *term_program + (version && !version->empty() ? "/" + *version : "");
  } else if (term && !term->empty()) {
    raw = *term;
  } else {
    const KindToken kind_token = token_of(kind);
    raw = std::string(kind_token.token) + (kind_token.takes_version && version && !version->empty() ? "/" + *version : "");
  }
  std::string token;
  for (const char32_t scalar : foundation::text::scalars(foundation::text::replacingInvalidUTF8(raw))) {
    const bool kept = (scalar >= 'a' && scalar <= 'z') || (scalar >= 'A' && scalar <= 'Z') ||
                      (scalar >= '0' && scalar <= '9') || scalar == '-' || scalar == '_' || scalar == '.' || scalar == '/';
    token.push_back(kept ? static_cast<char>(scalar) : '_');
  }
  return token;
}

TerminalInfo terminal_info() {
  static const TerminalInfo detected = detect_terminal_info_from_env(Environment(platform::Environment::process()));
  return detected;
}

std::string user_agent() { return terminal_info().user_agent_token(); }

}  // namespace vaded_terminal_detection
