// The worker answers the page's jobs with what the native command line
// writes for the same choices, and refuses with its messages.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { latin1, makePictures, runNative, scratch, writeBytes } from './support.mjs';

const folder = scratch();
const pictures = makePictures(folder);
let engine;
before(async () => {
  engine = await startEngine();
});
after(() => engine.stop());

async function startEngine() {
  const { startWorker } = await import('./support.mjs');
  return startWorker();
}

function nativeFile(args, output) {
  const result = runNative(args, folder);
  assert.equal(result.status, 0, `${args.join(' ')}: ${result.stderr}`);
  return readFileSync(join(folder, output));
}

const bytesOf = (name) => {
  const bytes = readFileSync(join(folder, name));
  return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
};

async function done(job, args, transfer) {
  const answer = await engine.call(job, args, transfer);
  assert.equal(answer.type, 'done', `${job}: ${answer.message}`);
  return answer;
}

test('init gives the version and the catalog lists every built-in palette with its colours', async () => {
  assert.equal(engine.version, runNative(['--version']).stdout.replace(/^.*-- /, '').trim());
  const { result } = await done('catalog');
  const names = runNative(['builtin']).stdout.split('\n')[0].replace(/^Builtins: /, '').split(', ');
  assert.deepEqual(result.palettes.map((palette) => palette.name), names);
  const midi = result.palettes.find((palette) => palette.name === 'brands/hama-midi.txt');
  assert.deepEqual(midi.colors.find((colour) => colour.symbol === '0'), { symbol: '0', code: 'H01', name: 'White', finish: 'solid', rgb: [229, 236, 241] });
  // Each brand range's pitch, board and title as `quilto builtin` lists them.
  for (const row of runNative(['builtin']).stdout.split('\n').filter((line) => line.startsWith('  brands/'))) {
    const [, name, pitch, board, title] = /^ {2}(\S+) +(\? |\S+ mm) +(\?|\d+ x \d+) +(.*)$/.exec(row);
    const palette = result.palettes.find((p) => p.name === name);
    assert.deepEqual([palette.pitchMm, palette.board, palette.title], [pitch === '? ' ? null : parseFloat(pitch), board === '?' ? null : parseFloat(board), title], row);
  }
  const artkal = result.palettes.find((palette) => palette.name === 'brands/artkal-a.txt');
  const latte = artkal.colors.find((colour) => colour.symbol === '\xc5');
  assert.deepEqual([latte.code, latte.name], ['A110', 'Caffe Latté']);
});

const pegboards = [
  [{ type: 'square', size: 29 }, ['--pegboard', 'square', '29']],
  [{ type: 'hex', size: 20 }, ['--pegboard', 'hex', '20']],
  [{ type: 'circle', size: 12 }, ['--pegboard', 'circle', '12']],
  [null, []],
  [{ type: 'square', width: 30, height: 18 }, ['--pegboard', 'square', '30x18']],
];

test('the picture job gives the pattern the command writes, for every format and board type', async () => {
  for (const [index, picture] of pictures.entries()) {
    const [pegboard, args] = pegboards[index % pegboards.length];
    const options = { pegboard, sharp: index % 2 === 1, perceptual: index % 3 === 0, dithering: false, maxColors: index % 4 === 2 ? 5 : 0, only: [], exclude: [] };
    const flags = [...args, ...(options.sharp ? ['--sharp'] : []), ...(options.perceptual ? ['--perceptual'] : []), ...(options.maxColors ? ['--max-colors', '5'] : [])];
    const expected = nativeFile(['picture', picture, 'brands/hama-midi.txt', 'expected.txt', ...flags], 'expected.txt');
    const answer = await done('picture', { picture: bytesOf(picture), fileName: picture, palette: 'brands/hama-midi.txt', options });
    assert.equal(answer.result.pattern, latin1(expected), picture);
    assert.deepEqual([...new Set(answer.progress.map(({ stage }) => stage))], ['decoding', 'matching'], picture);
    assert.ok(answer.progress.every(({ fraction }) => fraction >= 0 && fraction <= 1));
    // Every cell with a bead is counted; a hex row's spaces are no cells.
    const counted = new Map(answer.result.counts.map(({ symbol, count }) => [symbol, count]));
    const cells = new Map();
    for (const c of latin1(expected).split('\n\n')[1].replace(/[\n ]/g, '')) cells.set(c, (cells.get(c) ?? 0) + 1);
    cells.delete('.');
    assert.deepEqual(counted, cells, picture);
  }
});

test('the crafter choices: finishes, tidying and the fused look', async () => {
  const cases = [
    [{ finish: 'all', clean: true }, ['--finish', 'all', '--clean']],
    [{ finish: ['solid', 'translucent'], minCount: 4 }, ['--finish', 'solid,translucent', '--min-count', '4']],
  ];
  for (const [choices, flags] of cases) {
    const expected = nativeFile(['picture', 'sample.png', 'brands/hama-midi.txt', 'expected.txt', '--pegboard', 'square', '29', ...flags], 'expected.txt');
    const options = { pegboard: { type: 'square', size: 29 }, ...choices };
    const answer = await done('picture', { picture: bytesOf('sample.png'), fileName: 'sample.png', palette: 'brands/hama-midi.txt', options });
    assert.equal(answer.result.pattern, latin1(expected), flags.join(' '));
  }
  const pattern = latin1(readFileSync(join(folder, 'expected.txt')));
  const fused = nativeFile(['show', 'brands/hama-midi.txt', 'expected.txt', 'fused.png', '-s', '5', '--fused'], 'fused.png');
  const shown = await done('show', { pattern, palette: 'brands/hama-midi.txt', scale: 5, fused: true, background: null });
  assert.ok(Buffer.from(shown.result.png).equals(fused));
});

test('a palette given as text is the palette of that file', async () => {
  const text = '0 1 1 1 white\n1 0 0 0 black\n';
  writeBytes(join(folder, 'two.txt'), text);
  const expected = nativeFile(['picture', 'sample.png', 'two.txt', 'expected.txt', '--pegboard', 'square', '15'], 'expected.txt');
  const answer = await done('picture', { picture: bytesOf('sample.png'), fileName: 'sample.png', paletteText: text, options: { pegboard: { type: 'square', size: 15 } } });
  assert.equal(answer.result.pattern, latin1(expected));
});

test('show and the guide give the bytes of show and instruction', async () => {
  const pattern = latin1(nativeFile(['picture', 'sample.png', 'palettes/hama.txt', 'p.txt', '--pegboard', 'square', '29'], 'p.txt'));
  const png = nativeFile(['show', 'palettes/hama.txt', 'p.txt', 'p.png', '-s', '6', '--background', '1', '1', '1'], 'p.png');
  const shown = await done('show', { pattern, palette: 'palettes/hama.txt', scale: 6, fused: false, background: [1, 1, 1] });
  assert.ok(Buffer.from(shown.result.png).equals(png));
  assert.deepEqual([shown.result.width, shown.result.height], [png.readUInt32BE(16), png.readUInt32BE(20)]);

  assert.deepEqual(shown.progress.map(({ stage, fraction }) => [stage, fraction]), [['drawing', 0], ['drawing', 1]]);

  // Every layer of a packed pattern, as show writes board.png, board_1.png, ...
  const small = 'square\n\n' + '0123\n'.repeat(4) + '\n';
  writeBytes(join(folder, 'small.txt'), small);
  nativeFile(['pack', 'square', '8', 'palettes/hama.txt', 'small.txt', 'small.txt', 'small.txt', 'small.txt', 'small.txt', '-o', 'packed.txt'], 'packed.txt');
  const packed = latin1(readFileSync(join(folder, 'packed.txt')));
  nativeFile(['show', 'palettes/hama.txt', 'packed.txt', 'packed.png', '-s', '3'], 'packed.png');
  const layers = (await done('show', { pattern: packed, palette: 'palettes/hama.txt', scale: 3, background: null })).result.layers;
  assert.ok(layers.length > 1);
  assert.ok(!existsSync(join(folder, `packed_${layers.length}.png`)));
  for (const [index, layer] of layers.entries())
    assert.ok(Buffer.from(layer).equals(readFileSync(join(folder, index ? `packed_${index}.png` : 'packed.png'))), `layer ${index}`);

  const pdf = nativeFile(['instruction', 'palettes/hama.txt', 'pattern.txt', '--paper', 'letter', '--pitch', '2.6mm', '--mirror', '-o', 'guide.pdf'].map((a) => (a === 'pattern.txt' ? 'p.txt' : a)), 'guide.pdf');
  const csv = nativeFile(['instruction', 'palettes/hama.txt', 'p.txt', '-o', 'guide.csv'], 'guide.csv');
  const guide = await done('guide', { patterns: [pattern], names: ['p.txt'], palette: 'palettes/hama.txt', paper: 'letter', pitch: '2.6mm', mirror: true });
  assert.ok(Buffer.from(guide.result.pdf).equals(pdf));
  assert.ok(guide.progress.length > 0 && guide.progress.every(({ stage }) => stage === 'pages'));
  assert.equal(guide.progress.at(-1).fraction, 1);
  assert.ok(Buffer.from(guide.result.csv).equals(csv));
});

test('failures come back as the command line messages, without C++ class names', async () => {
  const jpeg = readFileSync(join(folder, 'sample.jpg'));
  writeBytes(join(folder, 'cut.jpg'), jpeg.subarray(0, 300));
  const cases = [
    [{ picture: bytesOf('cut.jpg'), fileName: 'cut.jpg', palette: 'palettes/hama.txt', options: {} }, ['cut.jpg', 'palettes/hama.txt']],
    [{ picture: new ArrayBuffer(16), fileName: 'zeros.jpg', palette: 'palettes/hama.txt', options: {} }, null],
    [{ picture: bytesOf('sample.png'), fileName: 'sample.png', paletteText: '0 1 1\n', options: {} }, null],
  ];
  for (const [args] of cases) {
    const answer = await engine.call('picture', args);
    assert.equal(answer.type, 'failed');
    assert.doesNotMatch(answer.message, /class|::/);
  }
  const cut = runNative(['picture', 'cut.jpg', 'palettes/hama.txt', 'x.txt'], folder);
  const answer = await engine.call('picture', cases[0][0]);
  assert.equal(answer.message, cut.stderr.replace(/^ZARV class [\w:]+: /gm, '').trimEnd());
  // Arguments of the wrong kind are refused, and the worker goes on.
  for (const [job, args] of [['picture', { fileName: 'x.png', palette: 'palettes/hama.txt' }], ['cellAt', { scale: 8, x: 1, y: 1 }], ['paint', { pattern: 'square\n\n0\n', cells: 7, symbol: '1' }], ['nonsense', {}]])
    assert.equal((await engine.call(job, args)).type, 'failed', job);
  assert.equal((await done('pattern', { text: 'square\n\n0\n' })).result.layers, 1);
  const broken = await engine.call('pattern', { text: 'square\n\nab\nc\n' });
  assert.equal(broken.type, 'failed');
  writeBytes(join(folder, 'broken.txt'), 'square\n\nab\nc\n');
  const expected = runNative(['show', 'palettes/hama.txt', 'broken.txt', 'x.png'], folder).stderr;
  assert.equal(broken.message, expected.split('\n')[0].replace('broken.txt', 'pattern').trimEnd());
});

test('boards across and down give the pattern the command writes for them', async () => {
  const expected = nativeFile(['picture', 'sample.png', 'brands/hama-midi.txt', 'expected.txt', '--boards', '2x1'], 'expected.txt');
  const options = { pegboard: null, boards: { columns: 2, rows: 1 }, sharp: false, perceptual: false, dithering: false, maxColors: 0, only: [], exclude: [] };
  const answer = await done('picture', { picture: bytesOf('sample.png'), fileName: 'sample.png', palette: 'brands/hama-midi.txt', options });
  assert.equal(answer.result.pattern, latin1(expected));
  assert.match(answer.result.pattern, /^square\n/);
});

test('pattern, cellAt, paint, recolor and counts edit and read the pattern as the commands see it', async () => {
  const text = 'square\n\n012\n345\n\n';
  const opened = await done('pattern', { text });
  assert.deepEqual(opened.result, { pattern: text, type: 'square', layers: 1 });
  // A 3 x 2 layer at bead size 8: pitch 10, the first row's left bead a disc of radius 4 around (5, 5).
  const cases = [
    [5, 5, { layer: 0, row: 0, column: 0 }],
    [27, 17, { layer: 0, row: 1, column: 2 }],
    [10, 10, null],
    [5, 9.6, null],
  ];
  for (const [x, y, cell] of cases) assert.deepEqual((await done('cellAt', { pattern: text, scale: 8, x, y })).result, cell, `${x}, ${y}`);
  const painted = await done('paint', { pattern: text, palette: 'palettes/hama.txt', cells: [{ layer: 0, row: 1, column: 0 }, { layer: 0, row: 0, column: 2 }], symbol: '.' });
  assert.equal(painted.result.pattern, 'square\n\n01.\n.45\n\n');
  const circle = 'circle\n\n0\n123456\n\n';
  const hex = 'hex\n\n0 1 \n 2 3\n\n';
  const places = [
    [text, { layer: 0, row: 2, column: 0 }],
    [text, { layer: 1, row: 0, column: 0 }],
    [text, { layer: 0, row: 0, column: 3 }],
    [hex, { layer: 0, row: 0, column: 1 }], // the gap between two pegs
    [circle, { layer: 0, row: 0, column: 1 }],
    [circle, { layer: 0, row: 4294967295, column: 4294967295 }],
  ];
  for (const [pattern, cell] of places) {
    const outside = await engine.call('paint', { pattern, cells: [cell], symbol: '1' });
    assert.equal(outside.type, 'failed', JSON.stringify(cell));
    assert.match(outside.message, /has no (cell|layer)/);
  }
  assert.equal((await done('paint', { pattern: circle, cells: [{ layer: 0, row: 1, column: 5 }], symbol: '9' })).result.pattern, 'circle\n\n0\n123459\n\n');
  assert.equal((await done('paint', { pattern: hex, cells: [{ layer: 0, row: 1, column: 3 }], symbol: '9' })).result.pattern, 'hex\n\n0 1 \n 2 9\n\n');
  const recolored = await done('recolor', { pattern: text, palette: 'palettes/hama.txt', replace: [['0', '1'], ['1', '0']] });
  assert.equal(recolored.result.pattern, 'square\n\n102\n345\n\n');
  // Per board as the guide's CSV counts them, on the range's own boards (hama-mini's are 48 pegs wide).
  const wide = `square\n\n${'0'.repeat(60)}\n\n`;
  writeBytes(join(folder, 'wide.txt'), wide);
  const csv = latin1(nativeFile(['instruction', 'brands/hama-mini.txt', 'wide.txt', '-o', 'wide.csv'], 'wide.csv'));
  const perBoard = (await done('counts', { pattern: wide, palette: 'brands/hama-mini.txt' })).result;
  const row = csv.split(/\r?\n/)[2].split(',');
  assert.deepEqual(perBoard.colors.map(({ perBoard }) => perBoard), [row.slice(-perBoard.boards.length).map(Number)]);
  assert.deepEqual(perBoard.boards.map(({ label }) => label), ['A1', 'A2']);
  const counts = await done('counts', { pattern: 'square\n\n0010\n\n', palette: 'brands/hama-midi.txt' });
  assert.deepEqual(counts.result.boards, [{ label: 'A1' }]);
  assert.deepEqual(counts.result.colors.map(({ symbol, code, total, perBoard }) => [symbol, code, total, perBoard]), [
    ['0', 'H01', 3, [3]],
    ['1', 'H02', 1, [1]],
  ]);
});

// The first layer's rows as the file holds them.
const rowsOf = (pattern) => pattern.split('\n\n')[1].split('\n');

test('cellAt names the bead that show draws at a pixel, on every board type', async () => {
  const { result } = await done('catalog');
  const colours = new Map(result.palettes.find((p) => p.name === 'palettes/hama.txt').colors.map((c) => [c.symbol, c.rgb]));
  for (const type of ['square', 'hex', 'circle']) {
    runNative(['create', type, '6', '-o', `${type}.txt`, '--fill-palette', 'palettes/hama.txt'], folder);
    const pattern = latin1(readFileSync(join(folder, `${type}.txt`)));
    const ppm = nativeFile(['show', 'palettes/hama.txt', `${type}.txt`, `${type}.ppm`, '-s', '8'], `${type}.ppm`);
    const [width, height] = latin1(ppm.subarray(0, 20)).split(/\s+/).slice(1, 3).map(Number);
    const pixels = ppm.subarray(ppm.length - width * height * 3);
    const rows = rowsOf(pattern);
    const cellAt = async (x, y) => (await done('cellAt', { pattern, scale: 8, x, y })).result;
    const key = (cell) => cell && `${cell.row},${cell.column}`;
    const hit = new Set();
    for (let y = 2; y < height - 2; y += 2)
      for (let x = 2; x < width - 2; x += 2) {
        const cell = await cellAt(x, y);
        if (!cell) continue;
        hit.add(key(cell));
        const around = [await cellAt(x - 2, y), await cellAt(x + 2, y), await cellAt(x, y - 2), await cellAt(x, y + 2)];
        if (around.some((other) => key(other) !== key(cell))) continue;
        const at = (y * width + x) * 3;
        const symbol = rows[cell.row][cell.column];
        // An empty cell shows the background.
        assert.deepEqual([...pixels.subarray(at, at + 3)], colours.get(symbol) ?? [127, 127, 127], `${type} ${x}, ${y}: ${symbol}`);
      }
    // Every cell, empty ones included; the spaces of hex rows are no cells.
    assert.equal(hit.size, rows.join('').replace(/ /g, '').length, type);
  }
});
