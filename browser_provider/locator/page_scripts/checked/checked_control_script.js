// Called on the element a setChecked locator resolved to, with the role the browser gave it in lower case:
// which kind of checkable control it is, its checked state as the page holds it, and whether it is disabled
// or drawn. A native checkbox or radio is known by its type whatever its role; any other element only by a
// checkable role, its state by "aria-checked". For an element of a child frame the top-level test below is
// rewritten to compare the element's document with the document of the world the function runs in.
function (role) {
  const element = this;
  const view = element.ownerDocument ? element.ownerDocument.defaultView : null;
  const style = view ? view.getComputedStyle(element) : null;
  const box = element.getBoundingClientRect();
  const disabled =
    (typeof element.matches === "function" && element.matches(":disabled")) ||
    element.getAttribute("aria-disabled") === "true";
  const visible =
    !!style &&
    style.display !== "none" &&
    style.visibility !== "hidden" &&
    style.visibility !== "collapse" &&
    box.width > 0 &&
    box.height > 0;
  const tag = String(element.tagName || "").toLowerCase();
  const type = tag === "input" ? String(element.type || "").toLowerCase() : "";
  let kind = null;
  let checked = false;
  let rawChecked = "false";
  let nativeIndeterminate = false;
  if (type === "checkbox" || type === "radio") {
    kind = type === "radio" ? "nativeRadio" : "nativeCheckbox";
    checked = element.checked === true;
    rawChecked = checked ? "true" : "false";
    nativeIndeterminate = type === "checkbox" && element.indeterminate === true;
  } else {
    const kinds = new Map([
      ["checkbox", "ariaCheckbox"],
      ["menuitemcheckbox", "ariaMenuItemCheckbox"],
      ["menuitemradio", "ariaMenuItemRadio"],
      ["option", "ariaOption"],
      ["radio", "ariaRadio"],
      ["switch", "ariaSwitch"],
      ["treeitem", "ariaTreeItem"],
    ]);
    kind = kinds.has(role) ? kinds.get(role) : null;
    const aria = element.getAttribute("aria-checked");
    rawChecked = aria === "true" || aria === "mixed" ? aria : "false";
    checked = rawChecked === "true";
  }
  return {
    supported: element.isConnected === true && !!view && view === view.top && kind !== null,
    kind: kind,
    checked: checked,
    rawChecked: rawChecked,
    nativeIndeterminate: nativeIndeterminate,
    disabled: disabled,
    visible: visible,
  };
}
