// Called on the approved select with the approved catalog as its argument, in JSON text (one string reaches
// the page much faster than thousands of small objects): checks that the control still
// is what the user approved, replaces its selection, fires one input and one change event and reads the
// selection back, all in one call so nothing of the page runs between the check and the change. Every
// refusal before the change leaves the page as it was. In a frame the document tests are rewritten as in
// the control observation.
function (expectedJSON) {
  let selectionDispatched = false;
  let inputEventDispatched = false;
  let changeEventDispatched = false;
  const refuse = (evidence) => ({ status: "failed", evidence, selectionDispatched, inputEventDispatched,
                                  changeEventDispatched, verified: false, selectedIndexes: [] });
  try {
    let expected = null;
    try {
      expected = typeof expectedJSON === "string" ? JSON.parse(expectedJSON) : null;
    } catch (error) {
      expected = null;
    }
    const document = this.ownerDocument;
    const view = document ? document.defaultView : null;
    const nodeName = typeof this.nodeName === "string" ? this.nodeName.toLowerCase() : "";
    if (this.isConnected !== true || !view || view !== view.top || nodeName !== "select") {
      return refuse("exact select is unavailable");
    }
    const style = view.getComputedStyle(this);
    const box = typeof this.getBoundingClientRect === "function" ? this.getBoundingClientRect()
                                                                 : { width: 0, height: 0 };
    const visible = !!style && style.display !== "none" && style.visibility !== "hidden" &&
                    style.visibility !== "collapse" && box.width > 0 && box.height > 0;
    if (!visible) return refuse("exact select is no longer visible");
    if (this.matches(":disabled") || this.getAttribute("aria-disabled") === "true") {
      return refuse("exact select is now disabled");
    }
    if (!expected || !Array.isArray(expected.options) || !Array.isArray(expected.selectedIndexes) ||
        this.multiple !== expected.multiple || this.required !== expected.required) {
      return refuse("approved select metadata changed");
    }
    const list = this.options;
    if (list.length !== expected.options.length) return refuse("approved select option count changed");
    for (let index = 0; index < list.length; index += 1) {
      const option = list[index];
      const want = expected.options[index];
      const parent = option.parentElement;
      const inDisabledGroup = !!parent && parent.nodeName.toLowerCase() === "optgroup" && parent.disabled === true;
      if (!want || want.index !== index || want.value !== String(option.value || "") ||
          want.label !== String(option.label || "") ||
          want.disabled !== (option.disabled === true || inDisabledGroup) ||
          want.selected !== (option.selected === true)) {
        return refuse("approved select option catalog changed");
      }
    }
    const desired = expected.selectedIndexes;
    const distinct = new Set(desired);
    const usable = desired.every((index) => Number.isInteger(index) && index >= 0 && index < list.length &&
                                            expected.options[index].disabled !== true);
    if (desired.length === 0 || (!this.multiple && desired.length !== 1) || distinct.size !== desired.length ||
        !usable) {
      return refuse("approved selected option indexes are invalid");
    }
    selectionDispatched = true;
    // Only the options selected now need clearing: each write to an option makes the control update itself.
    for (let index = 0; index < list.length; index += 1) {
      if (list[index].selected) list[index].selected = false;
    }
    for (const index of desired) list[index].selected = true;
    this.dispatchEvent(new Event("input", { bubbles: true, composed: true }));
    inputEventDispatched = true;
    this.dispatchEvent(new Event("change", { bubbles: true }));
    changeEventDispatched = true;
    const selectedIndexes = [];
    for (let index = 0; index < list.length; index += 1) {
      if (list[index].selected) selectedIndexes.push(index);
    }
    const verified = selectedIndexes.length === desired.length &&
                     selectedIndexes.every((index, position) => index === desired[position]);
    if (!verified) {
      return { status: "failed", evidence: "post-event selection mismatch", selectionDispatched,
               inputEventDispatched, changeEventDispatched, verified, selectedIndexes };
    }
    return { status: "succeeded", selectionDispatched, inputEventDispatched, changeEventDispatched, verified,
             selectedIndexes };
  } catch (error) {
    return refuse("select mutation raised an exception");
  }
}
