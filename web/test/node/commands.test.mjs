// The command line built as WebAssembly and run by node gives the native
// program's bytes, messages and exit codes.
import assert from 'node:assert/strict';
import { cpSync, existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { makePictures, root, runNative, runWasm, scratch, writeBytes } from './support.mjs';

const inputs = scratch();
const pictures = makePictures(inputs);
const board = join(root, 'docs/sample-pattern.txt');
cpSync(board, join(inputs, 'board.txt'));
runNative(['create', 'hex', '12', '-o', 'hex.txt', '--fill-palette', 'palettes/hama.txt'], inputs);
runNative(['create', 'square', '8', '-o', 'small.txt', '--fill-palette', 'palettes/hama.txt'], inputs);
runNative(['create', 'circle', '9', '-o', 'circle.txt', '--fill-palette', 'palettes/hama.txt'], inputs);
const jpeg = readFileSync(join(inputs, 'sample.jpg'));
writeBytes(join(inputs, 'cut.jpg'), jpeg.subarray(0, jpeg.length >> 1));
writeBytes(join(inputs, 'noise.png'), Buffer.from('no picture at all'));

// Each call runs in a folder of its own for both programs; outputs are the files it writes.
function same(args, outputs = []) {
  const nativeFolder = scratch();
  const wasmFolder = scratch();
  cpSync(inputs, nativeFolder, { recursive: true });
  cpSync(inputs, wasmFolder, { recursive: true });
  const expected = runNative(args, nativeFolder);
  const actual = runWasm(args, wasmFolder);
  const call = `quilto ${args.join(' ')}`;
  assert.equal(actual.stderr, expected.stderr, call);
  assert.equal(actual.stdout, expected.stdout, call);
  assert.equal(actual.status, expected.status, call);
  for (const output of outputs) {
    assert.equal(existsSync(join(wasmFolder, output)), existsSync(join(nativeFolder, output)), `${call}: ${output}`);
    if (existsSync(join(nativeFolder, output)))
      assert.ok(readFileSync(join(wasmFolder, output)).equals(readFileSync(join(nativeFolder, output))), `${call}: ${output}`);
  }
  return expected;
}

const boards = [
  ['square', '29'],
  ['hex', '20'],
  ['circle', '12'],
];
const choices = [[], ['--sharp'], ['--perceptual', '--dithering'], ['--max-colors', '6', '--exclude', '0,1']];

test('every picture format on every board type gives the native pattern', () => {
  for (const picture of pictures)
    for (const [index, [type, size]] of boards.entries()) {
      // Dithering is for square boards only.
      const options = choices[(pictures.indexOf(picture) + index) % choices.length].filter(
        (option) => type === 'square' || option !== '--dithering',
      );
      const result = same(['picture', picture, 'brands/hama-midi.txt', 'out.txt', '--pegboard', type, size, ...options], ['out.txt']);
      assert.equal(result.status, 0, `${picture} ${type}: ${result.stderr}`);
    }
});

test('a picture without a pegboard, and each main option alone', () => {
  for (const options of [[], ...choices.slice(1), ['--hsv-weights', '1', '2', '3'], ['--only', 'H01,H18,H05']])
    same(['picture', 'sample.png', 'brands/hama-midi.txt', 'out.txt', ...options], ['out.txt']);
});

test('show, the guide as PDF and CSV, pack, palette and create give the native files', () => {
  const calls = [
    [['show', 'palettes/hama.txt', 'board.txt', 'board.png', '-s', '6', '--background', '1', '1', '1'], ['board.png']],
    [['show', 'palettes/hama.txt', 'hex.txt', 'hex.png', '-s', '1'], ['hex.png']],
    [['show', 'palettes/hama.txt', 'circle.txt', 'circle.ppm', '-s', '5'], ['circle.ppm']],
    [['instruction', 'palettes/hama.txt', 'board.txt', '-o', 'guide.pdf'], ['guide.pdf']],
    [['instruction', 'palettes/hama.txt', 'board.txt', 'hex.txt', '-o', 'guide.csv'], ['guide.csv']],
    [['instruction', 'palettes/hama.txt', 'board.txt', '--board', '10', '--paper', 'letter', '--pitch', '4.5mm', '--mirror', '-o', 'guide.pdf'], ['guide.pdf']],
    [['instruction', 'palettes/hama.txt', 'circle.txt', '-o', 'guide.tex'], ['guide.tex']],
    [['pack', 'square', '29', 'palettes/hama.txt', 'small.txt', 'small.txt', 'board.txt', '-o', 'packed.txt'], ['packed.txt']],
    [['palette', 'sample.gif', 'palette.txt'], ['palette.txt']],
    [['create', 'square', '5', '--reshape', 'board.txt', '-o', 'small.txt'], ['small.txt']],
    [['builtin', 'brands/artkal-a.txt'], []],
  ];
  for (const [args, outputs] of calls) {
    const result = same(args, outputs);
    assert.equal(result.status, 0, `${args.join(' ')}: ${result.stderr}`);
  }
});

test('failures carry the native messages and exit codes', () => {
  const calls = [
    ['picture', 'cut.jpg', 'palettes/hama.txt', 'out.txt', '--pegboard', 'square', '29'],
    ['picture', 'noise.png', 'palettes/hama.txt', 'out.txt'],
    ['picture', 'missing.png', 'palettes/hama.txt', 'out.txt'],
    ['picture', 'sample.png', 'hama', 'out.txt'],
    ['picture', 'sample.png', 'palettes/hama.txt', 'out.txt', '--pegboard=square'],
    ['show', 'palettes/hama.txt', 'board.txt', 'board.xyz'],
    ['instruction', 'palettes/hama.txt', 'board.txt', '--pitch', '5furlongs', '-o', 'guide.pdf'],
    ['nonsense'],
  ];
  for (const args of calls) {
    const result = same(args, ['out.txt', 'guide.pdf']);
    assert.notEqual(result.status, 0, args.join(' '));
    assert.notEqual(result.stderr, '', args.join(' '));
  }
});
