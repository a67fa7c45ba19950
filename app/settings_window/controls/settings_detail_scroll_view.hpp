#pragma once
// SettingsDetailScrollView: the scrolling column of a settings page's cards, 20 points between them,
// 40 points inside its sides and below the last one and nothing above the first. Main thread.
typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsDetailScrollView {
 public:
  SettingsDetailScrollView();
  // The scroll view, owned by whatever it is put into.
  GtkWidget* widget() const { return scroll_; }
  // The column that holds the page's content.
  GtkWidget* column() const { return column_; }
  void append(GtkWidget* child);

  static constexpr int spacing = 20;
  static constexpr int sideInset = 40;
  static constexpr int bottomInset = 40;

 private:
  GtkWidget* scroll_;
  GtkWidget* column_;
};

}  // namespace wayfern
