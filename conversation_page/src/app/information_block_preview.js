// The page in a preview window: it shows one information block (its title, Markdown and images) and
// nothing of a conversation. It never speaks the conversation bridge; the one thing it asks of the
// native side is to open a local file the block names, through the preview's own answering handler.

// The block the native side gave the page, or null when the page is not a preview.
export function informationBlockPreview(value) {
  if (value === null || typeof value !== 'object') return null;
  const {title, markdown, images} = value;
  if (typeof title !== 'string' || typeof markdown !== 'string' || !Array.isArray(images)) return null;
  // The native side sends data URLs of images only; anything else is not shown.
  return {title, markdown, images: images.filter((image) => typeof image === 'string' && /^data:image\//i.test(image))};
}

// The body of a file request: the preview's generation, the path as the link names it, and for the file's
// menu the action and the point of the click in the view.
export function informationBlockFileRequest(generation, path, menuAt = null) {
  const request = {generation, path};
  if (menuAt !== null) {
    request.action = 'menu';
    request.clientX = Math.max(0, menuAt.clientX);
    request.clientY = Math.max(0, menuAt.clientY);
  }
  return request;
}
