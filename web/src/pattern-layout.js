// The shape of a pattern's first layer, read from its text: enough to place
// the grid and the keyboard cursor over the engine's image of it.

export function patternLayout(text, boardPegs) {
  const lines = text.split('\n');
  const type = lines[0].trim();
  const rows = [];
  for (const line of lines.slice(2)) {
    if (!line.trim()) break;
    rows.push([...line]);
  }
  const longest = Math.max(1, ...rows.map((row) => row.length));
  if (type === 'square') {
    const height = Math.max(1, rows.length);
    // Boards are cut around the beads; only a whole number of boards each way
    // leaves no doubt where the seams fall.
    const whole = boardPegs && longest % boardPegs === 0 && height % boardPegs === 0;
    return { type, columns: longest, rows: height, seams: whole ? boardPegs : null };
  }
  // Hex rows hold a bead every other character; a circle's lines are its rings.
  if (type === 'hex') return { type, columns: Math.ceil(longest / 2), rows: Math.max(1, rows.length), seams: null };
  const across = Math.max(1, 2 * rows.length - 1);
  return { type, columns: across, rows: across, seams: null };
}

// Beads about 10 px wide where they fit, never smaller than 2 px.
export function previewScale(layout) {
  const beads = Math.max(layout.columns, layout.rows);
  return Math.max(2, Math.min(8, Math.floor(720 / (beads * 1.25))));
}
