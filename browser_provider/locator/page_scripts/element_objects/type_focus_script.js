// Called on the element a type appends to, before and after the text goes in: whether it still has focus
// and still takes text. Nothing is changed.
function () {
  const document = this.ownerDocument;
  const view = document ? document.defaultView : null;
  const nodeName = typeof this.nodeName === "string" ? this.nodeName.toLowerCase() : "";
  const textTypes = ["text", "search", "email", "url", "tel", "password", "number"];
  let kind = "";
  if (nodeName === "input" && textTypes.includes(String(this.type || "").toLowerCase())) {
    kind = "input";
  } else if (nodeName === "textarea") {
    kind = "textarea";
  } else if (this.isContentEditable === true) {
    kind = "contentEditable";
  }
  return {
    connected: this.isConnected === true,
    topLevelDocument: !!view && view === view.top,
    focused: !!document && document.activeElement === this,
    editable: kind !== "" && this.disabled !== true && this.readOnly !== true,
    kind: kind,
  };
}
