#pragma once
// What the mascot picker and the gallery do, apart from their widgets: the appearances they show, the
// picks and the gallery's Done with their analytics events in order, and the visibility button's hint,
// shown once the pointer has rested on the button for 0.3 s (on the injected clock) and hidden at once
// when it leaves or the button is clicked. Main thread only.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

// The appearances of the catalog, the seven of the home row and the selection, by ID. Selecting an ID
// the catalog does not know, or the selected one, changes nothing; promoting puts the selection first
// in the home row when it is not there, the seventh dropping out.
class HomeMascotAppearanceChoice {
 public:
  static constexpr std::size_t kHomeRowLength = 7;
  // None unless the home row has exactly seven distinct IDs, each in the catalog, and the selection is one.
  static std::optional<HomeMascotAppearanceChoice> make(std::vector<std::string> appearances,
                                                        std::vector<std::string> homeRow, std::string selection);

  const std::vector<std::string>& appearances() const { return appearances_; }
  const std::vector<std::string>& homeRow() const { return homeRow_; }
  const std::string& selection() const { return selection_; }
  // True when the selection changed.
  bool select(const std::string& appearance);
  // True when the home row changed.
  bool promoteSelectionToHomeRow();

  friend bool operator==(const HomeMascotAppearanceChoice&, const HomeMascotAppearanceChoice&) = default;

 private:
  HomeMascotAppearanceChoice() = default;
  std::vector<std::string> appearances_;
  std::vector<std::string> homeRow_;
  std::string selection_;
};

class HomeMascotPickerModel {
 public:
  static constexpr auto kVisibilityHintDelay = std::chrono::milliseconds(300);
  using EventLog = std::function<void(std::string name, TelemetryParameters parameters)>;
  enum class Source { quickPicker, gallery };

  struct Dependencies {
    boost::asio::any_io_executor mainExecutor;
    foundation::Clock* clock = nullptr;  // required
    HomeMascotAppearanceChoice choice;
    // Stores a changed choice (the appearance preference's background save); may be none.
    std::function<void(const HomeMascotAppearanceChoice&)> choiceChanged;
    std::function<void()> toggleVisibility;
    EventLog logEvent;  // the analytics pipeline when none
  };

  explicit HomeMascotPickerModel(Dependencies dependencies);

  const HomeMascotAppearanceChoice& choice() const { return dependencies_.choice; }
  bool isGalleryPresented() const { return isGalleryPresented_; }
  bool isVisibilityHintVisible() const { return isVisibilityHintVisible_; }
  // Called after every change; one observer (the view).
  void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }

  // The stored choice changed (restored, or put back after a failed save): shown, nothing logged or stored.
  void followChoice(HomeMascotAppearanceChoice choice);
  void pick(const std::string& appearance, Source source);
  // `visible`: the mascot's visibility when clicked.
  void toggleVisibility(bool visible);
  void openGallery();
  void closeGallery();
  void confirmGallery();
  // The sheet went another way than by its buttons: nothing is logged or promoted.
  void galleryDismissed();
  void setVisibilityHovered(bool hovered);

 private:
  void logInteraction(const char* name, TelemetryParameters parameters = {});
  void changed();
  boost::asio::awaitable<void> showHintAfterDelay();

  Dependencies dependencies_;
  bool isGalleryPresented_ = false;
  bool isVisibilityHovered_ = false;
  bool isVisibilityHintVisible_ = false;
  std::optional<foundation::OwnedTask<void>> hintTask_;
  std::function<void()> observer_;
};

}  // namespace wayfern
