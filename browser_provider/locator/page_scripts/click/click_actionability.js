// Run on the element to click, by the element click before it acts: whether the element is connected and
// in the top-level document, disabled, and drawn. Inside a child frame the top-level test is replaced by
// one against the document of the frame the function runs in.
function () {
  const element = this;
  const view = element.ownerDocument ? element.ownerDocument.defaultView : null;
  const style = view ? view.getComputedStyle(element) : null;
  const box = element.getBoundingClientRect();
  return {
    connected: element.isConnected,
    topLevelDocument: !!view && view === view.top,
    disabled: element.matches(":disabled") || element.getAttribute("aria-disabled") === "true",
    visible:
      !!style &&
      style.display !== "none" &&
      style.visibility !== "hidden" &&
      style.visibility !== "collapse" &&
      box.width > 0 &&
      box.height > 0,
  };
}
