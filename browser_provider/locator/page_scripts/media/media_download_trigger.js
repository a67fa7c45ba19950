async function (expectedURL, expectedDocumentURL) {
__MEDIA_NODE__
  const refused = (message) => ({ ok: false, triggerAttempted: false, message });
  let link = null;
  let attempted = false;
  try {
    if (this.ownerDocument !== document) return refused("Media frame document changed");
    this.scrollIntoView({ block: "center", inline: "nearest" });
    const url = mediaNodeURL(mediaNodeOf(this));
    if ((typeof expectedURL === "string" && url !== expectedURL) || document.URL !== expectedDocumentURL) {
      return refused("Media source changed before trigger");
    }
    if (url === "") return refused("Matched element does not expose a downloadable URL");
    if (!document.body) return refused("Document body is unavailable for media download");
    link = document.createElement("a");
    link.href = url;
    link.download = url.split("/").pop().split("?")[0] || "download";
    link.rel = "noopener";
    link.style.display = "none";
    document.body.appendChild(link);
    attempted = true;
    link.click();
    return { ok: true, triggerAttempted: true };
  } catch (error) {
    return { ok: false, triggerAttempted: attempted, message: String(error) };
  } finally {
    if (link) link.remove();
  }
}
