#pragma once
// SystemPermissionGuideView: the content of the permission guide panel that floats over the settings
// window while the user grants a permission: an instruction line beside an upward arrow, a close button,
// and a row with the application's icon and name that drags the application anywhere it is pressed.
// Its host (the guide panel's presenter) puts `widget()` in a non-activating panel, 480 by 96 on an
// ordinary display. It keeps nothing but its widgets; a new appearance restyles them. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtk/gtk.h>

#include "app/home_settings/permission_guide/view/permission_guide_view_model.hpp"

namespace wayfern {

class PermissionGuideApplicationDragView;

// What the host gives the view: the appearance, the localized text of a key, the guidance arrow
// (a 23 by 28 widget) and the panel's width.
struct SystemPermissionGuideViewEnvironment {
  PermissionGuideViewAppearance appearance;
  std::function<std::string(std::string_view key)> text;
  std::function<GtkWidget*()> makeUpArrow;
  int panelWidth = 480;
};

class SystemPermissionGuideView {
 public:
  // `applicationURI`: the file URI of the application, as the row drags it. `dismiss` ends the guide
  // as dismissed by the user.
  SystemPermissionGuideView(SystemPermissionGuideKind permission, std::string applicationURI,
                            std::function<void()> dismiss, SystemPermissionGuideViewEnvironment environment);
  ~SystemPermissionGuideView();
  SystemPermissionGuideView(const SystemPermissionGuideView&) = delete;
  SystemPermissionGuideView& operator=(const SystemPermissionGuideView&) = delete;

  GtkWidget* widget() const { return root_; }
  void setAppearance(const PermissionGuideViewAppearance& appearance);
  // What the close button does: logs "permission_guide_cancelled", then dismisses.
  void close();

  // For tests and the host: the parts a person reads or presses.
  GtkWidget* instructionLabel() const { return instruction_; }
  GtkWidget* closeButton() const { return closeButton_; }
  GtkWidget* applicationRow() const { return row_; }
  GtkWidget* arrow() const { return arrow_; }
  GtkWidget* applicationIconImage() const { return icon_; }
  PermissionGuideApplicationDragView& dragView() const { return *drag_; }

 private:
  GtkWidget* instructionRow();
  GtkWidget* actionRow();
  void styleWith(const PermissionGuideViewModel& model);
  void fitInstruction();

  SystemPermissionGuideKind permission_;
  std::function<void()> dismiss_;
  SystemPermissionGuideViewEnvironment environment_;
  std::string instructionText_;
  GtkCssProvider* style_ = nullptr;
  GtkWidget* root_ = nullptr;
  GtkWidget* instruction_ = nullptr;
  GtkWidget* closeButton_ = nullptr;
  GtkWidget* row_ = nullptr;
  GtkWidget* arrow_ = nullptr;
  GtkWidget* icon_ = nullptr;
  std::unique_ptr<PermissionGuideApplicationDragView> drag_;
};

}  // namespace wayfern
