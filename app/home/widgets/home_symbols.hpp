#pragma once
// The symbols the home window names, as icons of the desktop's symbolic icon theme.
#include <string_view>

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

// The theme icon drawn for a symbol name of the views; an unknown name draws nothing recognisable.
const char* homeSymbolIconName(std::string_view symbol);
GtkWidget* homeSymbol(std::string_view symbol, int pixelSize);

}  // namespace wayfern
