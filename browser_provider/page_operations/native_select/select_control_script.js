// Called on the element a selection would change: whether it is a native select that can be changed now,
// and its options as the page shows them, within the option budget. The options travel as one JSON text:
// the browser returns thousands of small objects by value several times slower than one string. In a frame
// the test of its document is rewritten to compare it with the document of the world the function runs in.
function () {
  const document = this.ownerDocument;
  const view = document ? document.defaultView : null;
  const nodeName = typeof this.nodeName === "string" ? this.nodeName.toLowerCase() : "";
  const connected = this.isConnected === true;
  const topLevelDocument = !!view && view === view.top;
  if (nodeName !== "select") {
    return { status: "unsupported", connected, topLevelDocument, nodeName };
  }
  const style = view ? view.getComputedStyle(this) : null;
  const box = typeof this.getBoundingClientRect === "function" ? this.getBoundingClientRect()
                                                               : { width: 0, height: 0 };
  const visible = !!style && style.display !== "none" && style.visibility !== "hidden" &&
                  style.visibility !== "collapse" && box.width > 0 && box.height > 0;
  const disabled = this.matches(":disabled") || this.getAttribute("aria-disabled") === "true";
  const list = this.options;
  if (list.length > 4096) return { status: "optionCountLimit", optionCount: list.length };
  const options = [];
  let characters = 0;
  for (let index = 0; index < list.length; index += 1) {
    const option = list[index];
    const value = String(option.value || "");
    const label = String(option.label || "");
    characters += value.length + label.length;
    if (value.length > 4096 || label.length > 4096 || characters > 262144) {
      return { status: "optionTextLimit", optionCount: list.length };
    }
    const parent = option.parentElement;
    const inDisabledGroup = !!parent && parent.nodeName.toLowerCase() === "optgroup" && parent.disabled === true;
    options.push({ index, value, label, disabled: option.disabled === true || inDisabledGroup,
                   selected: option.selected === true });
  }
  return { status: "succeeded", connected, topLevelDocument, nodeName, multiple: this.multiple === true,
           required: this.required === true, visible, disabled, optionsJSON: JSON.stringify(options) };
}
