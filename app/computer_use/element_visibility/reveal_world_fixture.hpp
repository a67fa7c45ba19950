#pragma once
// A simulated window of a target application laid out for reveals: elements with frames, parents and
// children, scroll areas whose scroll bar moves what they hold when its value is written, and pauses
// that advance the virtual clock, so that the effects the test scripts can land while a reveal waits.
#include <gtest/gtest.h>

#include <functional>
#include <unordered_map>
#include <vector>

#include "app/computer_use/accessibility_reader/accessibility_writes.hpp"
#include "app/computer_use/accessibility_reader/reader_fixture.hpp"
#include "app/computer_use/action_pause/testing/virtual_pause.hpp"

namespace wayfern {

class RevealWorldFixture : public ReaderFixture {
 protected:
  RevealWorldFixture() {
    // Each pause advances the virtual clock, then what was due by then happens.
    pause.afterPause = [this] { runDue(); };
    window = element("AXWindow");
    setFrame(window, {0, 0, 800, 600});
    accessibility.setAttribute(window, "AXParent", Value::element(application));
  }

  Element add(std::string_view role, const Element& parent, platform::DesktopRect frame) {
    const auto child = element(role);
    accessibility.setAttribute(child, "AXParent", Value::element(parent));
    auto& children = children_[parent];
    children.push_back(child);
    accessibility.setAttribute(parent, "AXChildren", Value::elements(children));
    setFrame(child, frame);
    return child;
  }
  void setFrame(const Element& target, platform::DesktopRect frame) {
    frames_[target] = frame;
    accessibility.setAttribute(target, "AXPosition", Value::point({frame.x, frame.y}));
    accessibility.setAttribute(target, "AXSize", Value::size({frame.width, frame.height}));
  }
  platform::DesktopRect frameOf(const Element& target) { return frames_.at(target); }
  // The element and everything under it moves by (dx, dy).
  void moveTree(const Element& root, double dx, double dy) {
    auto frame = frameOf(root);
    frame.x += dx;
    frame.y += dy;
    setFrame(root, frame);
    for (const auto& child : children_[root]) moveTree(child, dx, dy);
  }
  // Runs `effect` once the clock has advanced by `delay` (at once for no delay).
  void after(std::chrono::milliseconds delay, std::function<void()> effect) {
    if (delay.count() == 0) {
      effect();
      return;
    }
    due_.emplace_back(clock.now() + delay, std::move(effect));
  }
  void runDue() {
    for (auto entry = due_.begin(); entry != due_.end();) {
      if (entry->first <= clock.now()) {
        auto effect = std::move(entry->second);
        entry = due_.erase(entry);
        effect();
      } else {
        ++entry;
      }
    }
  }

  // A vertical scroll bar of `area` running 0 to `maximum`, at `value`, its value settable and its
  // increment the value of one point; writing it scrolls `content` by the written share of `scrollable`
  // points, after `delay`.
  Element addVerticalScrollBar(const Element& area, const Element& content, double scrollable, double maximum = 1,
                               std::chrono::milliseconds delay = {}, double initial = 0) {
    const auto areaFrame = frameOf(area);
    const auto bar = add("AXScrollBar", area, {areaFrame.maxX() - 10, areaFrame.y, 10, areaFrame.height});
    accessibility.setAttribute(area, "AXVerticalScrollBar", Value::element(bar));
    accessibility.setAttribute(bar, "AXValue", Value::real(initial), true);
    barValues_[bar] = initial;
    accessibility.setAttribute(bar, "AXMinValue", Value::real(0));
    accessibility.setAttribute(bar, "AXMaxValue", Value::real(maximum));
    accessibility.setAttribute(bar, "AXValueIncrement", Value::real(maximum / scrollable));
    accessibility.setWriteEffect(bar, "AXValue", [this, bar, content, scrollable, maximum, delay](const Value& written) {
      const auto* number = written.as<double>();
      if (number == nullptr) return platform::AccessibilityResult<void>(std::unexpected(Error::illegalArgument));
      const double before = barValues_[bar];
      barValues_[bar] = *number;
      writtenValues.push_back(*number);
      accessibility.setAttribute(bar, "AXValue", Value::real(*number), true);
      after(delay, [this, content, shift = (*number - before) / maximum * scrollable] { moveTree(content, 0, -shift); });
      return platform::AccessibilityResult<void>();
    });
    return bar;
  }

  std::size_t writes() const { return accessibility.callCount(Call::setAttributeValue); }

  Element window;
  AccessibilityOwnProcess own;
  VirtualActionPause pause{clock};
  std::vector<double> writtenValues;

 private:
  std::unordered_map<Element, std::vector<Element>> children_;
  std::unordered_map<Element, platform::DesktopRect> frames_;
  std::unordered_map<Element, double> barValues_;
  std::vector<std::pair<foundation::Clock::TimePoint, std::function<void()>>> due_;
};

}  // namespace wayfern
