#pragma once
// The gallery sheet of every appearance: 660 by 560 over the home window, a close button, the title and
// detail, Done, and the appearances in seven columns of 76-point tiles, in gallery order (full rows from
// the last to the first, then the partial row); the selected tile has the brand border and a check mark.
#include <functional>
#include <string>
#include <vector>

#include "app/shared_ui/style/wayfern_color.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace wayfern {

struct HomeMascotGallery {
  std::string assetDirectory;
  std::vector<std::string> appearances;  // catalog order
  std::string selection;
  std::size_t columnCount = 7;
  std::function<void(const std::string&)> pick;
  std::function<void()> close;
  std::function<void()> done;
};

// The sheet's content, for a window of its own.
GtkWidget* makeHomeMascotGalleryContent(const HomeMascotGallery& gallery,
                                        WayfernLanguage language);
// A modal window over `parent` holding the content; closing it by the window manager logs and promotes nothing.
GtkWindow* presentHomeMascotGallery(GtkWindow* parent, const HomeMascotGallery& gallery,
                                    WayfernLanguage language);

}  // namespace wayfern
