// Files come in by the picker, by dropping them on the page or by pasting.
// Each is read whole and classed as a picture or a pattern by its first bytes.

export function watchFiles(document, onFile) {
  const input = document.getElementById('file-input');
  const zone = document.getElementById('drop-zone');
  // The last file given wins, however long an earlier one takes to read.
  let latest = 0;
  const take = (file) => {
    if (!file) return;
    const mine = ++latest;
    read(file).then((taken) => mine === latest && onFile(taken));
  };

  input.addEventListener('change', () => {
    take(input.files[0]);
    // Picking the same file again is a new pick.
    input.value = '';
  });

  // The whole page takes drops, so that a near miss does not open the file.
  const body = document.body;
  body.addEventListener('dragover', (event) => {
    if (!event.dataTransfer?.types?.includes('Files')) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    zone.classList.add('dragging');
  });
  body.addEventListener('dragleave', (event) => {
    if (event.target === body || !body.contains(event.relatedTarget)) zone.classList.remove('dragging');
  });
  body.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('dragging');
    take(event.dataTransfer?.files?.[0]);
  });

  document.addEventListener('paste', (event) => {
    const target = event.target;
    if (target instanceof HTMLInputElement && target.type === 'text') return;
    const file = [...(event.clipboardData?.files ?? [])][0];
    if (!file) return;
    event.preventDefault();
    take(file);
  });
}

async function read(file) {
  const bytes = await file.arrayBuffer();
  const name = file.name || 'pasted picture';
  return { name, bytes, kind: classify(new Uint8Array(bytes)) };
}

const MAGIC = [
  [0x89, 0x50, 0x4e, 0x47], // PNG
  [0xff, 0xd8], // JPEG
  [0x47, 0x49, 0x46, 0x38], // GIF8
  [0x52, 0x49, 0x46, 0x46], // RIFF (WebP)
  [0x42, 0x4d], // BM
];

// A pattern file is text that starts with its board type; anything else goes
// to the picture reader, which names what it cannot read.
export function classify(bytes) {
  if (MAGIC.some((magic) => magic.every((byte, i) => bytes[i] === byte))) return 'picture';
  if (bytes[0] === 0x50 && bytes[1] >= 0x31 && bytes[1] <= 0x37) return 'picture'; // NetPBM P1–P7
  const head = new TextDecoder('utf-8', { fatal: false }).decode(bytes.subarray(0, 64));
  return /^\s*(square|hex|circle)\b/.test(head) ? 'pattern' : 'picture';
}
