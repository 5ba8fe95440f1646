// The page in headless Chromium against the native command: what it shows,
// lists and downloads must be what quilto gives for the same choices.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import {
  rootDir, scratch, serve, launch, openPage, pick, handOver, redraw, download, native, nativeIn, magick, previewPixels, decodePng,
} from './harness.mjs';

const sample = join(rootDir, 'docs/sample.png');
let server, chromium, opened, work;

before(async () => {
  work = scratch();
  magick(sample, '-quality', '90', join(work, 'sample.jpg'));
  server = await serve();
  chromium = await launch();
  opened = await openPage(chromium.browser, server.url);
});

after(async () => {
  await chromium?.close();
  await server?.stop();
});

// The native pattern and board image for the choices given as options.
function expected(picture, palette, pegboard, extra = []) {
  const pattern = join(work, 'expected.txt');
  native('picture', picture, palette, pattern, '--pegboard', ...pegboard, ...extra);
  return readFileSync(pattern);
}

function nativeShow(palette, pattern, scale, extra = []) {
  const file = join(work, 'pattern.txt'), image = join(work, 'board.png');
  writeFileSync(file, pattern);
  native('show', palette, file, image, '-s', String(scale), ...extra);
  return readFileSync(image);
}

// How often each symbol stands in a pattern: the list must say the same.
function symbolCounts(pattern) {
  const counts = {};
  for (const line of pattern.toString('latin1').split('\n').slice(2)) {
    for (const symbol of line) if (symbol !== '.' && symbol !== ' ') counts[symbol] = (counts[symbol] ?? 0) + 1;
  }
  return counts;
}

async function listedCounts(page) {
  return page.$$eval('#shopping-list tbody tr', (rows) =>
    Object.fromEntries(rows.map((row) => [row.querySelector('button').dataset.symbol, Number(row.lastChild.textContent)])));
}

const scaleOf = (page) => page.$eval('#preview-canvas', (canvas) => Number(canvas.dataset.scale));

async function assertShows(palette, pattern, showOptions = []) {
  const { page } = opened;
  const downloaded = await download(opened, '#download-pattern');
  assert.deepEqual(downloaded.bytes, pattern, 'the pattern file');
  const board = nativeShow(palette, pattern, await scaleOf(page), showOptions);
  assert.deepEqual((await download(opened, '#download-image')).bytes, board, 'the board image');
  const want = decodePng(board), got = await previewPixels(page);
  assert.deepEqual([got.width, got.height], [want.width, want.height]);
  assert.ok(got.rgba.equals(want.rgba), 'the preview pixels equal the native image');
  assert.deepEqual(await listedCounts(page), symbolCounts(pattern));
}

test('the served page loads the ranges from the engine and fetches nothing from elsewhere', async () => {
  const { page, requests, errors } = opened;
  const ranges = await page.$$eval('#palette option', (options) => options.map((option) => option.value));
  assert.ok(ranges.includes('brands/hama-midi.txt') && ranges.includes('palettes/hama.txt'), ranges.join());
  assert.equal(await page.$eval('#palette', (select) => select.value), 'brands/hama-midi.txt');
  assert.ok(requests.length > 0);
  for (const url of requests) assert.ok(url.startsWith(server.url) || /^(blob|data):/.test(url), url);
  assert.deepEqual(errors, []);
  // What a phone installs: the manifest and every icon it names.
  const icons = await page.evaluate(async () => {
    const manifest = await (await fetch(document.querySelector('link[rel="manifest"]').href)).json();
    return Promise.all(manifest.icons.map(async (icon) => {
      const response = await fetch(new URL(icon.src, location.href));
      return `${manifest.display} ${response.status} ${response.headers.get('content-type')} ${(await response.text()).startsWith('<svg')}`;
    }));
  });
  assert.deepEqual(icons, ['standalone 200 image/svg+xml true', 'standalone 200 image/svg+xml true']);
});

test('a picked picture shows the native pattern, image and list; its downloads are the native bytes', async () => {
  const { page } = opened;
  await pick(page, sample);
  await assertShows('brands/hama-midi.txt', expected(sample, 'brands/hama-midi.txt', ['square', '29']));

  await page.select('#paper', 'letter');
  await page.click('#mirror');
  // The guide's title is the name of the pattern file the page saves.
  writeFileSync(join(work, 'sample.txt'), expected(sample, 'brands/hama-midi.txt', ['square', '29']));
  for (const [button, extension] of [['#download-pdf', 'pdf'], ['#download-csv', 'csv']]) {
    const guide = join(work, `guide.${extension}`);
    nativeIn(work, 'instruction', 'brands/hama-midi.txt', 'sample.txt', '-o', guide, '--paper', 'letter', '--mirror');
    const got = await download(opened, button);
    assert.ok(got.bytes.equals(readFileSync(guide)), `the ${extension} guide`);
    assert.match(got.name, new RegExp(`^sample-.*\\.${extension}$`));
  }
});

test('a dropped picture on a hex board matches the native one', async () => {
  const { page } = opened;
  await page.select('#board-type', 'hex');
  await redraw(page, () => handOver(page, join(work, 'sample.jpg'), 'sample.jpg'));
  await assertShows('brands/hama-midi.txt', expected(join(work, 'sample.jpg'), 'brands/hama-midi.txt', ['hex', '29']));
});

test('the ironed preview is the native fused image', async () => {
  const { page } = opened;
  const pattern = expected(join(work, 'sample.jpg'), 'brands/hama-midi.txt', ['hex', '29']);
  try {
    await redraw(page, () => page.click('#view-fused'));
    await assertShows('brands/hama-midi.txt', pattern, ['--fused']);
  } finally {
    // After a refusal the page is back on beads by itself.
    if (await page.$eval('#view-fused', (radio) => radio.checked)) await redraw(page, () => page.click('#view-beads'));
    await redraw(page, () => page.select('#board-type', 'square'));
  }
});

test('a pasted picture matches the native one', async () => {
  const { page } = opened;
  await redraw(page, () => handOver(page, join(work, 'sample.jpg'), 'sample.jpg', 'paste'));
  await assertShows('brands/hama-midi.txt', expected(join(work, 'sample.jpg'), 'brands/hama-midi.txt', ['square', '29']));
});

test('the board size, the range and the owned colours each redraw the preview and the list', async () => {
  const { page } = opened;
  await pick(page, sample);
  await redraw(page, () => squareOf(page, 20));
  await assertShows('brands/hama-midi.txt', expected(sample, 'brands/hama-midi.txt', ['square', '20']));

  await redraw(page, () => page.select('#palette', 'palettes/hama.txt'));
  await assertShows('palettes/hama.txt', expected(sample, 'palettes/hama.txt', ['square', '20']));

  // Owning three beads limits the pattern to them, as --only does.
  await page.click('#owned summary');
  const owned = await page.$$eval('#owned-list input', (boxes) => boxes.slice(0, 3).map((box) => box.value));
  for (const index of [1, 2, 3]) await redraw(page, () => page.click(`#owned-list li:nth-child(${index}) input`));
  await assertShows('palettes/hama.txt', expected(sample, 'palettes/hama.txt', ['square', '20'], ['--only', owned.join(',')]));
  const kept = await page.evaluate(() => localStorage.getItem('quilto.owned.palettes/hama.txt'));
  assert.deepEqual(JSON.parse(kept).sort(), [...owned].sort());
  const list = await download(opened, '#owned-export');
  assert.equal(list.bytes.toString().trim().split('\n').length, 1 + owned.length);
  await redraw(page, () => page.click('#owned-none'));
});

async function startingChoices(page) {
  await redraw(page, () => page.select('#palette', 'brands/hama-midi.txt'));
  await redraw(page, () => squareOf(page, 29));
}

// Both sides at once, so that no W × H board is asked for on the way.
function squareOf(page, size) {
  return page.evaluate((side) => {
    for (const id of ['board-width', 'board-height']) document.getElementById(id).value = String(side);
    document.getElementById('board-height').dispatchEvent(new Event('change', { bubbles: true }));
  }, size);
}

// Each choice on its own, then set back: [set it, set it back, the native options].
const typeInto = (selector, text) => async (page) => {
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.type(text);
  await page.keyboard.press('Tab');
};
const choices = [
  ['sharp', (page) => page.click('#sharp'), (page) => page.click('#sharp'), ['--sharp']],
  ['perceptual', (page) => page.click('#perceptual'), (page) => page.click('#perceptual'), ['--perceptual']],
  ['dithering', (page) => page.click('#dithering'), (page) => page.click('#dithering'), ['--dithering']],
  ['clean', (page) => page.click('#clean'), (page) => page.click('#clean'), ['--clean']],
  ['colour limit', typeInto('#max-colors', '6'), typeInto('#max-colors', '0'), ['--max-colors', '6']],
  ['fewest beads', typeInto('#min-count', '20'), typeInto('#min-count', '0'), ['--min-count', '20']],
];

test('each matching choice gives the native pattern', async () => {
  const { page } = opened;
  await pick(page, sample);
  await startingChoices(page);
  for (const [name, set, reset, flags] of choices) {
    try {
      await redraw(page, () => set(page));
      const pattern = expected(sample, 'brands/hama-midi.txt', ['square', '29'], flags);
      assert.deepEqual((await download(opened, '#download-pattern')).bytes, pattern, name);
    } finally {
      await redraw(page, () => reset(page));
    }
  }
  // Every finish ticked is all of the range.
  const finishes = await page.$$eval('#finish-list input:not(:checked)', (boxes) => boxes.map((box) => box.id));
  assert.ok(finishes.length > 0, 'the range has beads of other finishes');
  try {
    for (const id of finishes) await redraw(page, () => page.click(`#${id}`));
    await assertShows('brands/hama-midi.txt', expected(sample, 'brands/hama-midi.txt', ['square', '29'], ['--finish', 'all']));
  } finally {
    for (const id of finishes) {
      if (await page.$eval(`#${id}`, (box) => box.checked)) await redraw(page, () => page.click(`#${id}`));
    }
  }
});

test('per board, the list gives what the native shopping list gives for each board', async () => {
  const { page } = opened;
  await redraw(page, () => squareOf(page, 40));
  writeFileSync(join(work, 'big.txt'), expected(sample, 'brands/hama-midi.txt', ['square', '40']));
  nativeIn(work, 'instruction', 'brands/hama-midi.txt', 'big.txt', '-o', 'big.csv');
  // Rows of "symbol,code,name,finish,red,green,blue,total,board…" after the title and the header.
  const [header, ...rows] = readFileSync(join(work, 'big.csv'), 'utf8').trim().split(/\r?\n/).slice(1).map((line) => line.split(','));
  const boards = header.slice(header.indexOf('total') + 1);
  assert.ok(boards.length > 1);
  const want = Object.fromEntries(rows.map((row) => [row[header.indexOf('code')], row.slice(header.indexOf('total'))]));
  await page.click('#per-board');
  const shown = await page.$$eval('#shopping-list tr', (trs) => trs.map((tr) => [...tr.cells].map((cell) => cell.textContent)));
  assert.deepEqual(shown[0].slice(2), [...boards, 'Count']);
  const got = Object.fromEntries(shown.slice(1, -1).map((cells) => [cells[0], [cells.at(-1), ...cells.slice(2, -1)]]));
  assert.deepEqual(got, want);
  await page.click('#per-board');
  await startingChoices(page);
});

test('the board grid marks the seams of two by two boards and every tenth peg, and hides', async () => {
  const { page } = opened;
  await redraw(page, () => squareOf(page, 58));
  // The overlay's alpha along a row of pixels between bead centres, at fractions of the width.
  const alphaAt = (fractions) => page.evaluate((at) => {
    const overlay = document.getElementById('grid-canvas');
    const context = overlay.getContext('2d');
    return at.map((x) => context.getImageData(Math.round(x * overlay.width), Math.round(overlay.height * 0.3), 1, 1).data[3]);
  }, fractions);
  const [seam, tenth, bead] = await alphaAt([29 / 58, 10 / 58, 14.5 / 58]);
  assert.ok(seam > 200 && tenth > 100 && tenth < 200 && bead === 0, `${seam} ${tenth} ${bead}`);
  await page.click('#grid');
  assert.deepEqual(await alphaAt([29 / 58, 10 / 58]), [0, 0]);
  await page.click('#grid');
  await startingChoices(page);
});

test('zoom scales the preview about its middle and dragging pans it', async () => {
  const { page } = opened;
  await page.click('#zoom-fit');
  const view = () => page.evaluate(() => {
    const viewport = document.getElementById('viewport');
    const canvas = document.getElementById('preview-canvas');
    return { width: canvas.getBoundingClientRect().width, natural: canvas.width, left: viewport.scrollLeft, top: viewport.scrollTop };
  });
  const fitted = await view();
  for (let i = 0; i < 3; i++) await page.click('#zoom-in');
  const zoomed = await view();
  assert.ok(zoomed.width > fitted.width * 1.5, `${fitted.width} → ${zoomed.width}`);
  assert.equal(await page.$eval('#zoom-level', (output) => output.value), `${Math.round((zoomed.width / zoomed.natural) * 100)} %`);
  // The middle stays in the middle: the view scrolled by half the growth.
  const viewport = await (await page.$('#viewport')).boundingBox();
  assert.ok(Math.abs(zoomed.left - (zoomed.width - viewport.width) / 2) < 30, `${zoomed.left}`);
  const [x, y] = [viewport.x + viewport.width / 2, viewport.y + viewport.height / 2];
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x - 60, y - 40, { steps: 4 });
  await page.mouse.up();
  const panned = await view();
  assert.deepEqual([panned.left - zoomed.left, panned.top - zoomed.top], [60, 40]);
  await page.click('#zoom-fit');
});

test('an opened pattern file keeps its beads and prints the native guide', async () => {
  const { page } = opened;
  const file = join(rootDir, 'docs/sample-pattern.txt');
  await pick(page, file);
  await redraw(page, () => page.select('#palette', 'palettes/hama.txt'));
  assert.equal(await page.$eval('#picture-choices', (fieldset) => fieldset.disabled), true);
  await assertShows('palettes/hama.txt', readFileSync(file));
  copyFileSync(file, join(work, 'sample-pattern.txt'));
  nativeIn(work, 'instruction', 'palettes/hama.txt', 'sample-pattern.txt', '-o', 'pattern-guide.pdf', '--paper', 'letter', '--mirror');
  assert.ok((await download(opened, '#download-pdf')).bytes.equals(readFileSync(join(work, 'pattern-guide.pdf'))));
});

test('screenshots at desktop and phone sizes', async () => {
  const { page } = opened;
  await pick(page, sample);
  await startingChoices(page);
  const docs = join(rootDir, 'docs');
  mkdirSync(docs, { recursive: true });
  for (const [name, width, height] of [['web-desktop.png', 1280, 900], ['web-phone.png', 390, 844]]) {
    await page.setViewport({ width, height, deviceScaleFactor: 1 });
    await page.click('#zoom-fit');
    // A phone shows the preview once the picture is taken.
    await page.evaluate(() => document.getElementById('preview-title').scrollIntoView());
    const shot = join(work, name);
    await page.screenshot({ path: shot });
    copyFileSync(shot, join(docs, name));
    const image = await page.evaluate(() => ({ scroll: document.documentElement.scrollWidth, view: innerWidth }));
    assert.ok(image.scroll <= image.view, `no sideways scrolling at ${width} px`);
  }
  await page.setViewport({ width: 1280, height: 900 });
});
