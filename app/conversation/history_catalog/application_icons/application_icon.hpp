#pragma once
// An application's icon as the desktop names it: a GIcon (a themed icon name or a file), which a view
// turns into pixels at the size it needs. Shares one reference among its copies.
#include <memory>
#include <string>

typedef struct _GIcon GIcon;

namespace wayfern {

class ApplicationIcon {
 public:
  // Takes over one reference of `icon`, which must not be null.
  static ApplicationIcon adopt(GIcon* icon);

  GIcon* gicon() const { return icon_.get(); }
  // The icon's stable text form (for example the theme icon name); equal icons have equal texts.
  std::string serialized() const;

  friend bool operator==(const ApplicationIcon& left, const ApplicationIcon& right) {
    return left.serialized() == right.serialized();
  }

 private:
  explicit ApplicationIcon(std::shared_ptr<GIcon> icon) : icon_(std::move(icon)) {}
  std::shared_ptr<GIcon> icon_;
};

}  // namespace wayfern
