async function (expectedURL, expectedDocumentURL, maximumEncodedBytes) {
__MEDIA_NODE__
  // The element must still show the same source in the same document, before and after reading.
  const validate = () => {
    const owner = this.ownerDocument;
    if (!this.isConnected || owner !== document || owner.URL !== expectedDocumentURL ||
        mediaNodeURL(mediaNodeOf(this)) !== expectedURL) {
      throw new Error("inline-media-source-changed");
    }
  };
  validate();
  if (!expectedURL.startsWith("data:") && !expectedURL.startsWith("blob:")) {
    throw new Error("inline-media-scheme-invalid");
  }
  const response = await fetch(expectedURL);
  if (!response.body) throw new Error("inline-media-source-changed");
  const reader = response.body.getReader();
  const chunks = [];
  let count = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      count += value.byteLength;
      // Stops as soon as the data URL would pass the limit, before the rest is read.
      if (Math.ceil(count / 3) * 4 + 128 > maximumEncodedBytes) throw new Error("inline-media-resource-limit");
      chunks.push(value);
    }
  } finally {
    reader.cancel().catch(() => {});
  }
  validate();
  const bytes = new Uint8Array(count);
  let offset = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, offset);
    offset += chunk.byteLength;
  }
  let binary = "";
  for (let at = 0; at < bytes.length; at += 8192) {
    binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
  }
  const contentType = response.headers.get("content-type");
  const type = contentType ? contentType.split(";")[0] : "application/octet-stream";
  if (type.length > 100 || !/^[A-Za-z0-9!#$&^_.+-]+\/[A-Za-z0-9!#$&^_.+-]+$/.test(type)) {
    throw new Error("inline-media-type-invalid");
  }
  return "data:" + type + ";base64," + btoa(binary);
}
