// Pictures for a report or a rating: a picked PNG or JPEG drawn into a canvas and sent as JPEG within 2048
// pixels on its longer side, since the native side accepts nothing else.
const maximumSide = 2048;

export async function jpegPicture(file) {
  const bitmap = await createImageBitmap(file);
  const scale = Math.min(1, maximumSide / Math.max(bitmap.width, bitmap.height));
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(bitmap.width * scale));
  canvas.height = Math.max(1, Math.round(bitmap.height * scale));
  const context = canvas.getContext('2d');
  // Transparent areas become white rather than black.
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(bitmap, 0, 0, canvas.width, canvas.height);
  bitmap.close();
  const dataURL = canvas.toDataURL('image/jpeg', 0.9);
  return {base64: dataURL.slice(dataURL.indexOf(',') + 1), mimeType: 'image/jpeg', preview: dataURL, name: file.name};
}
