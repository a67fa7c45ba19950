#include "stand_ins/desktop_target/pointer_presses.hpp"

#include <cmath>
#include <vector>

namespace stand_in {
namespace {

constexpr const char* kPressesKey = "stand-in-pointer-presses";

struct Press {
  unsigned int button;
  long x, y;
};

}  // namespace

void keepPointerPresses(GtkWindow* window) {
  auto* presses = new std::vector<Press>();
  g_object_set_data_full(G_OBJECT(window), kPressesKey, presses,
                         [](gpointer data) { delete static_cast<std::vector<Press>*>(data); });
  GtkGesture* click = gtk_gesture_click_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(click), GTK_PHASE_CAPTURE);
  g_signal_connect(click, "pressed", G_CALLBACK(+[](GtkGestureClick* gesture, int, double x, double y, gpointer data) {
                     static_cast<std::vector<Press>*>(data)->push_back(
                         {gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture)), std::lround(x), std::lround(y)});
                   }),
                   presses);
  gtk_widget_add_controller(GTK_WIDGET(window), GTK_EVENT_CONTROLLER(click));
}

std::string takePointerPresses(GtkWindow* window) {
  auto* presses = static_cast<std::vector<Press>*>(g_object_get_data(G_OBJECT(window), kPressesKey));
  if (presses == nullptr) return "presses=0";
  std::string text = "presses=" + std::to_string(presses->size());
  for (const Press& press : *presses) {
    text += " " + std::to_string(press.button) + ":" + std::to_string(press.x) + "," + std::to_string(press.y);
  }
  presses->clear();
  return text;
}

}  // namespace stand_in
