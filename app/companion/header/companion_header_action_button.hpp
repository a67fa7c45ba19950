#pragma once
// One square icon button of the companion header (report, history, new task): a 14 pt icon in a 26 pt
// square, shaded while hovered or focused. Its tooltip bubble hangs below it once the pointer has rested
// on it for 300 ms, or at once while it has the keyboard focus; a press hides the bubble until the
// trigger changes. A change of the focus request generation to a new value gives it the keyboard focus.
// Its widget owns it. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class CapsuleTooltipSurface;

enum class CompanionHeaderTooltipTrigger { hidden, hovered, focused };

// Where the header's tooltip bubbles are drawn: a layer over the whole panel, so that a bubble hanging
// below the header bar draws over the conversation without a window of its own.
class CompanionHeaderTooltipHost {
 public:
  virtual ~CompanionHeaderTooltipHost() = default;
  // Shows `bubble` with its trailing edge at `anchor`'s and its top `offset` below `anchor`'s top.
  virtual void presentTooltip(GtkWidget* anchor, GtkWidget* bubble, int offset) = 0;
  virtual void withdrawTooltip(GtkWidget* bubble) = 0;
};

class CompanionHeaderActionButton {
 public:
  static constexpr unsigned kHoverTooltipDelayMilliseconds = 300;

  // The button's widget; `action` runs on each press.
  static GtkWidget* make(const char* iconName, std::function<void()> action);
  static CompanionHeaderActionButton* of(GtkWidget* button);

  ~CompanionHeaderActionButton();
  CompanionHeaderActionButton(const CompanionHeaderActionButton&) = delete;
  CompanionHeaderActionButton& operator=(const CompanionHeaderActionButton&) = delete;

  // The accessibility label and the tooltip's text.
  void setText(const std::string& text);
  // Without a host no bubble is drawn (the accessibility label stays).
  void setTooltipHost(std::weak_ptr<CompanionHeaderTooltipHost> host) { host_ = std::move(host); }
  // A new present value, different from the last one seen, takes the keyboard focus; the first value
  // given only sets the baseline.
  void setFocusRequestGeneration(std::optional<std::uint64_t> generation);

  CompanionHeaderTooltipTrigger trigger() const;
  bool isTooltipPresented() const { return tooltip_ != nullptr; }
  GtkWidget* tooltipLabel() const;

 private:
  CompanionHeaderActionButton(const char* iconName, std::function<void()> action);
  void triggerChanged();
  void showTooltip();
  void hideTooltip();

  std::function<void()> action_;
  std::string text_;
  GtkWidget* button_ = nullptr;
  bool hovering_ = false;
  bool focused_ = false;
  bool generationSeen_ = false;
  std::optional<std::uint64_t> generation_;
  unsigned tooltipDelay_ = 0;
  std::weak_ptr<CompanionHeaderTooltipHost> host_;
  std::weak_ptr<CompanionHeaderTooltipHost> tooltipShownIn_;
  std::unique_ptr<CapsuleTooltipSurface> tooltip_;
};

}  // namespace wayfern
