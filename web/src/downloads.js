// Files the page hands to the person: made here, saved by the browser.

export function save(document, bytes, fileName, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = Object.assign(document.createElement('a'), { href: url, download: fileName });
  document.body.append(link);
  link.click();
  link.remove();
  // The download has taken the bytes once the click's task is over.
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

// "holiday photo.jpg" → "holiday photo"
export function baseName(fileName) {
  const base = (fileName || 'pattern').replace(/\.[^./\\]*$/, '');
  return base || 'pattern';
}
