// Runs in the document's page, so the download carries the user's session. Rejects with a message on any
// refusal; resolves to the bytes as Base64.
(async ({exportUrl, maximumBytes}) => {
  const sizeInvalid = () => new Error('GSuite export response size invalid');
  const response = await fetch(exportUrl, {method: 'GET'});
  if (!response.ok) throw new Error('GSuite export request failed with HTTP ' + response.status);
  const declaredText = response.headers.get('content-length');
  const declared = declaredText === null ? NaN : Number(declaredText);
  if (Number.isFinite(declared) && declared > maximumBytes) {
    try { await response.body?.cancel(); } catch (ignored) {}
    throw sizeInvalid();
  }
  if (!response.body || typeof response.body.getReader !== 'function') {
    throw new Error('GSuite export response body unavailable');
  }
  const reader = response.body.getReader();
  const chunks = [];
  let total = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    if (!value || value.length === 0) continue;
    total += value.length;
    if (total > maximumBytes) {
      try { await reader.cancel(); } catch (ignored) {}
      throw sizeInvalid();
    }
    chunks.push(value);
  }
  if (total === 0 || total > maximumBytes) throw sizeInvalid();
  const bytes = new Uint8Array(total);
  let offset = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, offset);
    offset += chunk.length;
  }
  const slices = [];
  for (let start = 0; start < total; start += 32768) {
    slices.push(String.fromCharCode.apply(null, bytes.subarray(start, start + 32768)));
  }
  return {base64: btoa(slices.join(''))};
})
