#pragma once
// A simulated target application showing one window at (100, 200), 800 x 600, with paged lists in it:
// each shows a page of its rows at a time (the application makes only the rows on screen), pages by its
// page actions and may report its position through a vertical scroll bar. Searches run on a strand of
// an io_context of the caller's own, their reads on a blocking executor, their waits (the settle after a
// page and the position polls before it) on the virtual clock, so a search takes its own time alone.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/computer_use/action_pause/testing/virtual_pause.hpp"
#include "app/computer_use/search/search_executor.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern::testing {

class SimulatedPagedWindow {
 public:
  static constexpr std::int32_t kTarget = 4242;
  static constexpr std::uint32_t kWindow = 77;
  static constexpr platform::DesktopRect kWindowFrame{100, 200, 800, 600};
  static constexpr double kRowHeight = 20;
  using Element = platform::AccessibilityElement;
  using Value = platform::AccessibilityValue;

  struct PagedList {
    Element list;
    std::optional<Element> scrollBar;
    std::vector<std::string> rows;
    std::size_t pageSize = 10;
    std::size_t first = 0;   // the first row on screen
    bool moves = true;       // a list that stops moving takes its page actions and shows the same rows
    platform::DesktopRect frame;
    std::size_t pagesTaken = 0;
  };

  SimulatedPagedWindow() {
    desktop.addWindow({.windowID = kWindow, .ownerProcessID = kTarget, .bounds = kWindowFrame});
    application = accessibility.addApplication(kTarget);
    window = accessibility.addWindowElement(kTarget, kWindow);
    accessibility.setAttribute(application, "AXWindows", Value::elements({window}));
  }

  Element element(std::string_view role) { return accessibility.addElement(kTarget, role); }
  void place(const Element& target, platform::DesktopRect frame) {
    accessibility.setAttribute(target, "AXPosition", Value::point({frame.x, frame.y}));
    accessibility.setAttribute(target, "AXSize", Value::size({frame.width, frame.height}));
  }
  void setWindowChildren(const std::vector<Element>& children) {
    accessibility.setAttribute(window, "AXChildren", Value::elements(children));
  }

  // "Row 1" ... "Row <count>", `pageSize` at a time, at `frame`; with a scroll bar running 0 ... count - pageSize.
  std::shared_ptr<PagedList> pagedList(std::size_t count, std::size_t pageSize, bool scrollBar,
                                       platform::DesktopRect frame = {120, 250, 300, 200}) {
    auto paged = std::make_shared<PagedList>();
    paged->list = element("AXList");
    paged->pageSize = pageSize;
    paged->frame = frame;
    for (std::size_t row = 1; row <= count; ++row) paged->rows.push_back("Row " + std::to_string(row));
    place(paged->list, frame);
    if (scrollBar) {
      paged->scrollBar = element("AXScrollBar");
      accessibility.setAttribute(*paged->scrollBar, "AXMinValue", Value::real(0.0));
      accessibility.setAttribute(*paged->scrollBar, "AXMaxValue",
                                 Value::real(static_cast<double>(count > pageSize ? count - pageSize : 0)));
      accessibility.setAttribute(paged->list, "AXVerticalScrollBar", Value::element(*paged->scrollBar));
    }
    accessibility.setActions(paged->list, {"AXScrollUpByPage", "AXScrollDownByPage"});
    const std::weak_ptr<PagedList> weak = paged;
    for (const bool down : {true, false}) {
      accessibility.setActionEffect(paged->list, down ? "AXScrollDownByPage" : "AXScrollUpByPage", [this, weak, down] {
        const auto list = weak.lock();
        ++list->pagesTaken;
        if (list->moves) {
          const auto last = list->rows.size() > list->pageSize ? list->rows.size() - list->pageSize : 0;
          list->first = down ? std::min(last, list->first + list->pageSize)
                             : (list->first > list->pageSize ? list->first - list->pageSize : 0);
        }
        showPage(*list);
        if (onPage) onPage(*list);
        return platform::AccessibilityResult<void>{};
      });
    }
    showPage(*paged);
    return paged;
  }

  void showPage(PagedList& paged) {
    std::vector<Element> shown;
    for (std::size_t row = paged.first; row < std::min(paged.rows.size(), paged.first + paged.pageSize); ++row) {
      auto button = element("AXButton");
      accessibility.setAttribute(button, "AXTitle", Value::string(paged.rows[row]));
      accessibility.setActions(button, {"AXPress"});
      place(button, {paged.frame.x, paged.frame.y + kRowHeight * static_cast<double>(row - paged.first), paged.frame.width,
                     kRowHeight});
      shown.push_back(button);
    }
    accessibility.setAttribute(paged.list, "AXChildren", Value::elements(shown));
    if (paged.scrollBar) accessibility.setAttribute(*paged.scrollBar, "AXValue", Value::real(static_cast<double>(paged.first)));
  }

  ComputerSearchRequest request(std::vector<std::string> queries, std::int64_t maximumScrolls,
                                std::optional<std::string> scope = std::nullopt) {
    ComputerSearchRequest made;
    made.windowID = kWindow;
    for (auto& query : queries) made.queries.push_back({std::move(query)});
    made.maximumScrolls = maximumScrolls;
    if (scope) made.scopeElementID = ComputerAccessibilityElementID::parse(*scope);
    return made;
  }

  std::future<InspectResult<ComputerSearchResult>> start(ComputerSearchRequest made, std::stop_token cancellation = {}) {
    return foundation::testing::futureOfAwaitable(io.get_executor(),
                                                  executor.search(std::move(made), std::nullopt, std::move(cancellation)));
  }

  // Runs what is ready; moves the clock a step while the search sleeps, else waits briefly for the
  // blocking executor's answers.
  void driveStep() {
    io.poll();
    if (clock.pendingSleeperCount() > 0) {
      clock.advance(std::chrono::milliseconds(10));
      io.poll();
    } else {
      io.run_one_for(std::chrono::milliseconds(5));
    }
  }
  InspectResult<ComputerSearchResult> finish(std::future<InspectResult<ComputerSearchResult>>& future) {
    for (int step = 0; step < 50000; ++step) {
      if (future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return future.get();
      driveStep();
    }
    std::fputs("a simulated search did not end\n", stderr);
    std::abort();
  }
  InspectResult<ComputerSearchResult> search(ComputerSearchRequest made) {
    auto future = start(std::move(made));
    return finish(future);
  }

  // Called after every page the lists take.
  std::function<void(PagedList&)> onPage;

  // Before the clock: sleepers must not outlive their context.
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{io.get_executor()};
  foundation::VirtualClock clock;
  platform::SimulatedDesktop desktop{&clock};
  platform::SimulatedAccessibility accessibility{&clock, &desktop};
  foundation::BlockingExecutor blocking{1};
  MacOSComputerWindowResolver windowResolver{desktop, accessibility, clock};
  MacOSComputerIndexPathResolver elementResolver;
  AccessibilityOwnProcess own;
  VirtualActionPause settlePause{clock};
  MacOSComputerAccessibilityPageScrolling pageScrolling{own, settlePause};
  MacOSComputerSearchExecutor executor{
      io.get_executor(),
      {{&windowResolver, &elementResolver}, {{&windowResolver, &elementResolver, &pageScrolling}}},
      {accessibility, desktop, clock, blocking}};
  Element application;
  Element window;
};

}  // namespace wayfern::testing
