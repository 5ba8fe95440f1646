// Painting and recolouring go through the engine; undo and redo give back
// the patterns before and after, by button and by keyboard.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { rootDir, scratch, serve, launch, openPage, pick, redraw, download, native } from './harness.mjs';

const sample = join(rootDir, 'docs/sample.png');
let server, chromium, opened, original;

before(async () => {
  server = await serve();
  chromium = await launch();
  opened = await openPage(chromium.browser, server.url);
  await pick(opened.page, sample);
  const file = join(scratch(), 'expected.txt');
  native('picture', sample, 'brands/hama-midi.txt', file, '--pegboard', 'square', '29');
  original = readFileSync(file, 'latin1');
});

after(async () => {
  await chromium?.close();
  await server?.stop();
});

const current = async () => (await download(opened, '#download-pattern')).bytes.toString('latin1');

// A square pattern's text with one cell, or every cell of a symbol, changed.
function withCell(pattern, row, column, symbol) {
  const lines = pattern.split('\n');
  const line = [...lines[2 + row]];
  line[column] = symbol;
  lines[2 + row] = line.join('');
  return lines.join('\n');
}

function recoloured(pattern, from, to) {
  const [type, blank, ...rows] = pattern.split('\n');
  return [type, blank, ...rows.map((row) => row.replaceAll(from, to))].join('\n');
}

const cellSymbol = (pattern, row, column) => [...pattern.split('\n')[2 + row]][column];

test('a painted bead changes that cell alone; undo and redo, by button and keys, step through it', async () => {
  const { page } = opened;
  const [row, column] = [4, 7];
  const colours = await page.$$eval('#paint-color option', (options) => options.map((option) => option.value));
  const symbol = colours.find((value) => value !== '.' && value !== cellSymbol(original, row, column));
  await page.click('#tool-paint');
  await page.select('#paint-color', symbol);
  const box = await (await page.$('#preview-canvas')).boundingBox();
  await redraw(page, () =>
    page.mouse.click(box.x + ((column + 0.5) * box.width) / 29, box.y + ((row + 0.5) * box.height) / 29));
  const painted = withCell(original, row, column, symbol);
  assert.equal(await current(), painted);

  await redraw(page, () => page.click('#undo'));
  assert.equal(await current(), original);
  await redraw(page, () => page.click('#redo'));
  assert.equal(await current(), painted);
  await page.focus('#preview-canvas');
  await redraw(page, () => page.keyboard.down('Control').then(() => page.keyboard.press('z')).then(() => page.keyboard.up('Control')));
  assert.equal(await current(), original);
  await redraw(page, async () => {
    await page.keyboard.down('Control');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Z');
    await page.keyboard.up('Shift');
    await page.keyboard.up('Control');
  });
  assert.equal(await current(), painted);
  await redraw(page, () => page.click('#undo'));
});

test('the keyboard paints too: arrows move the cursor from the middle, Enter paints', async () => {
  const { page } = opened;
  await page.focus('#preview-canvas');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowUp');
  await page.select('#paint-color', '.');
  await page.focus('#preview-canvas');
  await redraw(page, () => page.keyboard.press('Enter'));
  assert.equal(await current(), withCell(original, 13, 13, '.'));
  await redraw(page, () => page.click('#undo'));
  assert.equal(await current(), original);
  await page.click('#tool-pan');
});

test('a colour picked in the list is replaced everywhere; undo restores it', async () => {
  const { page } = opened;
  const from = await page.$eval('#shopping-list tbody button', (button) => button.dataset.symbol);
  const to = await page.$$eval('#paint-color option', (options, used) =>
    options.map((option) => option.value).find((value) => value !== '.' && !used.includes(value)),
  [...new Set(original.slice(original.indexOf('\n\n')))]);
  await page.click('#shopping-list tbody button');
  await page.waitForSelector('#recolor-dialog[open]');
  await page.select('#recolor-to', to);
  await redraw(page, () => page.click('#recolor-ok'));
  const changed = await current();
  assert.equal(changed, recoloured(original, from, to));
  assert.ok(!changed.slice(changed.indexOf('\n\n')).includes(from));
  const listed = await page.$$eval('#shopping-list tbody button', (buttons) => buttons.map((button) => button.dataset.symbol));
  assert.ok(listed.includes(to) && !listed.includes(from), listed.join());
  await redraw(page, () => page.click('#undo'));
  assert.equal(await current(), original);
});
