function () {
__MEDIA_NODE__
  const owner = this.ownerDocument;
  return { url: mediaNodeURL(mediaNodeOf(this)), documentURL: owner ? owner.URL : "" };
}
