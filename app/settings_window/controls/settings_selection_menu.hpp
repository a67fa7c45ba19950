#pragma once
// SettingsSelectionMenu: a compact pull-down that picks one value out of a list. Closed, it shows the
// owner's `selectionTitle` as given (never looked up among the options) beside two small chevrons on
// the control fill; open, one item per option in order, the option equal to `selection` marked with a
// checkmark. Choosing an item calls `onSelect` with its value, also when it is the current one. While
// disabled it cannot be opened and shows at half opacity. Main thread.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

// The menu's widgets over option positions; SettingsSelectionMenu maps them to values.
class SettingsSelectionMenuView {
 public:
  struct Contents {
    std::string accessibilityTitle;
    std::string selectionTitle;
    std::vector<std::string> optionTitles;
    std::optional<std::size_t> selectedOption;  // none: no item shows the checkmark
    bool isDisabled = false;
  };

  SettingsSelectionMenuView(Contents contents, std::function<void(std::size_t)> onSelectOption);
  SettingsSelectionMenuView(const SettingsSelectionMenuView&) = delete;
  SettingsSelectionMenuView& operator=(const SettingsSelectionMenuView&) = delete;

  // The menu button; its popover holds the items.
  GtkWidget* widget() const { return button_; }
  // The items of the open menu, in order.
  const std::vector<GtkWidget*>& items() const { return items_; }
  bool itemShowsCheckmark(std::size_t option) const;

 private:
  std::function<void(std::size_t)> onSelectOption_;
  GtkWidget* button_;
  std::vector<GtkWidget*> items_;
  std::vector<bool> checked_;
};

template <class Value>
struct SettingsSelectionOption {
  Value value;
  std::string title;
};

template <class Value>
class SettingsSelectionMenu {
 public:
  struct Contents {
    std::string accessibilityTitle;
    Value selection;
    std::string selectionTitle;
    std::vector<SettingsSelectionOption<Value>> options;  // distinct values
    bool isDisabled = false;
  };

  SettingsSelectionMenu(Contents contents, std::function<void(const Value&)> onSelect)
      : options_(contents.options), view_(viewContents(contents), [this, onSelect = std::move(onSelect)](std::size_t option) {
          onSelect(options_[option].value);
        }) {}

  GtkWidget* widget() const { return view_.widget(); }
  const SettingsSelectionMenuView& view() const { return view_; }

 private:
  static SettingsSelectionMenuView::Contents viewContents(const Contents& contents) {
    SettingsSelectionMenuView::Contents view{contents.accessibilityTitle, contents.selectionTitle, {}, std::nullopt,
                                             contents.isDisabled};
    for (const auto& option : contents.options) view.optionTitles.push_back(option.title);
    const auto selected = std::ranges::find(contents.options, contents.selection, &SettingsSelectionOption<Value>::value);
    if (selected != contents.options.end()) view.selectedOption = static_cast<std::size_t>(selected - contents.options.begin());
    return view;
  }

  std::vector<SettingsSelectionOption<Value>> options_;
  SettingsSelectionMenuView view_;
};

}  // namespace wayfern
