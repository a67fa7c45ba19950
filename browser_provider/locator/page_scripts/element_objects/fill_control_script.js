// Called on the element a fill or type would write into: what kind of control it is and whether it takes
// text now. `document` is the element's own; in a frame the test of its document is rewritten to compare it
// with the document of the world the function runs in.
function () {
  const document = this.ownerDocument;
  const view = document ? document.defaultView : null;
  const nodeName = typeof this.nodeName === "string" ? this.nodeName.toLowerCase() : "";
  return {
    connected: this.isConnected === true,
    topLevelDocument: !!view && view === view.top,
    nodeName: nodeName,
    inputType: nodeName === "input" ? String(this.type || "").toLowerCase() : null,
    contentEditable: this.isContentEditable === true,
    disabled: this.disabled === true,
    readOnly: this.readOnly === true,
    maximumLength: Number.isInteger(this.maxLength) ? this.maxLength : -1,
  };
}
