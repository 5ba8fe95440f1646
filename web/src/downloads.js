// Files the page hands to the person: made here, saved by the browser.

export function save(document, bytes, fileName, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = Object.assign(document.createElement('a'), { href: url, download: fileName });
  document.body.append(link);
  link.click();
  link.remove();
  // Revoked at once, a busy browser may not have begun reading it.
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// "holiday photo.jpg" → "holiday photo"
export function baseName(fileName) {
  const base = (fileName || 'pattern').replace(/\.[^./\\]*$/, '');
  return base || 'pattern';
}
