// The page: wires the controls to the engine worker. Every change starts one
// chain of jobs (pattern → image → counts); a newer change supersedes it.

import { EngineClient, Superseded } from './engine-client.js';
import { watchFiles } from './file-intake.js';
import { OptionsForm } from './options-form.js';
import { OwnedColours, describe } from './owned-colours.js';
import { Preview } from './preview.js';
import { ShoppingList } from './shopping-list.js';
import { History } from './history.js';
import { save, baseName } from './downloads.js';
import { Status } from './status.js';
import { patternLayout, previewScale } from './pattern-layout.js';

const $ = (id) => document.getElementById(id);

const engine = new EngineClient();
const status = new Status(document);
const history = new History();
const form = new OptionsForm(document, (what) => (what === 'palette' ? paletteChanged() : makePattern()));
const owned = new OwnedColours(document, window.localStorage, () => makePattern());
const preview = new Preview(document, { onPick: paint });
const list = new ShoppingList(document, { onReplace: askRecolor });

let source = null; // {kind: 'picture' | 'pattern', name, bytes}
let image = null; // the last `show` result with its scale
let generation = 0;
let guideCache = null;

// Runs one chain; a chain that a newer one replaced ends silently. The
// controls are set before the state, which is what scripts wait on.
async function chain(text, steps) {
  const mine = ++generation;
  status.working(text);
  setBusy(true);
  try {
    await steps(() => mine !== generation);
    if (mine !== generation) return;
    setBusy(false);
    status.done('ready', readyText());
  } catch (error) {
    if (error instanceof Superseded || mine !== generation) return;
    setBusy(false);
    status.failed(error.message);
  }
}

function job(name, args, transfer) {
  return engine.run(name, args, { transfer, onProgress: (stage, fraction) => status.stage(stage, fraction) });
}

function palette() {
  return { palette: form.selectedPalette()?.name };
}

function makePattern() {
  if (!source) return;
  if (source.kind === 'pattern') {
    render('Drawing the pattern…');
    return;
  }
  const bytes = source.bytes.slice(0);
  const options = { ...form.options(), only: owned.only() };
  chain(`Making the pattern from ${source.name}…`, async (stale) => {
    const result = await job('picture', { picture: bytes, fileName: source.name, ...palette(), options }, [bytes]);
    if (stale()) return;
    history.reset(result.pattern);
    showNotices(result.notices);
    await draw(stale);
  });
}

function openPattern(file) {
  const text = latin1(new Uint8Array(file.bytes));
  chain(`Opening the pattern ${file.name}…`, async (stale) => {
    const result = await job('pattern', { text, fileName: file.name });
    if (stale()) return;
    history.reset(result.pattern);
    showNotices([]);
    await draw(stale);
  });
}

function render(text) {
  if (history.current === null) return;
  chain(text, draw);
}

// The image and the list of the current pattern.
async function draw(stale) {
  const pattern = history.current;
  const layout = patternLayout(pattern, form.selectedPalette()?.board ?? 29);
  const scale = previewScale(layout);
  const fused = $('view-fused').checked;
  const shown = await job('show', { pattern, ...palette(), scale, fused, background: null }).catch((error) => {
    // An engine without the ironed look refuses it: the next drawing is of beads.
    if (fused && !(error instanceof Superseded)) $('view-beads').checked = true;
    throw error;
  });
  if (stale()) return;
  const counts = await job('counts', { pattern, ...palette() });
  if (stale()) return;
  image = { ...shown, scale, fused };
  await preview.show(shown.png, layout);
  preview.canvas.dataset.scale = String(scale);
  preview.canvas.setAttribute('aria-label', `Bead pattern preview, ${layout.columns} by ${layout.rows} beads. ` +
    'With the Paint tool, arrow keys move the cursor and Enter paints a bead.');
  list.show(counts, form.selectedPalette()?.title);
  guideCache = null;
  document.body.dataset.pattern = String(Number(document.body.dataset.pattern || 0) + 1);
}

// Pattern texts hold one character a byte, as their files do.
function latin1(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return text;
}

function readyText() {
  const colours = list.counts?.colors?.length ?? 0;
  return `Pattern ready: ${colours} colours.`;
}

function showNotices(notices) {
  $('notices').replaceChildren(...notices.map((notice) => Object.assign(document.createElement('li'), { textContent: notice })));
}

function setBusy(busy) {
  const ready = !busy && history.current !== null;
  for (const id of ['download-pdf', 'download-csv', 'download-pattern', 'download-image']) $(id).disabled = !ready;
  $('undo').disabled = busy || !history.canUndo();
  $('redo').disabled = busy || !history.canRedo();
}

function takeFile(file) {
  source = file;
  $('source-name').textContent = file.name;
  form.enablePictureChoices(file.kind === 'picture');
  history.reset(null);
  preview.clear();
  list.clear();
  if (file.kind === 'pattern') openPattern(file);
  else makePattern();
}

function paletteChanged() {
  owned.show(form.selectedPalette());
  fillColourChoices($('paint-color'), true);
  if (source?.kind === 'picture') makePattern();
  else render('Drawing the pattern…');
}

function fillColourChoices(select, withEmpty) {
  const colors = form.selectedPalette()?.colors ?? [];
  const options = colors.map((color) => new Option(describe(color), color.symbol));
  if (withEmpty) options.push(new Option('No bead (empty peg)', '.'));
  select.replaceChildren(...options);
}

function paint(point) {
  const pattern = history.current;
  if (pattern === null || !image) return;
  const symbol = $('paint-color').value;
  chain('Painting…', async (stale) => {
    const cell = await job('cellAt', { pattern, scale: image.scale, x: point.x, y: point.y });
    if (stale() || !cell) return;
    const result = await job('paint', { pattern, ...palette(), cells: [cell], symbol });
    if (stale()) return;
    history.push(result.pattern);
    await draw(stale);
  });
}

function askRecolor(symbol) {
  const color = list.counts?.colors.find((c) => c.symbol === symbol);
  if (!color) return;
  const dialog = $('recolor-dialog');
  $('recolor-from').textContent = `Replace ${describe(color)} (${color.total} beads)`;
  const select = $('recolor-to');
  fillColourChoices(select, false);
  select.value = symbol;
  dialog.returnValue = '';
  dialog.onclose = () => {
    if (dialog.returnValue === 'replace' && select.value !== symbol) recolor(symbol, select.value);
  };
  dialog.showModal();
}

function recolor(from, to) {
  const pattern = history.current;
  chain('Replacing the colour…', async (stale) => {
    const result = await job('recolor', { pattern, ...palette(), replace: [[from, to]] });
    if (stale()) return;
    history.push(result.pattern);
    await draw(stale);
  });
}

function undoRedo(step) {
  if (!step()) return;
  render('Drawing the pattern…');
}

async function guide() {
  const guideForm = $('guide-options').elements;
  const args = {
    patterns: [history.current],
    // The guide is titled by the pattern file the page saves.
    names: [`${baseName(source?.name)}.txt`],
    ...palette(),
    paper: guideForm.paper.value,
    pitch: guideForm.pitch.value.trim() || null,
    mirror: guideForm.mirror.checked,
  };
  const key = JSON.stringify(args);
  if (guideCache?.key === key) return guideCache.result;
  const result = await job('guide', args);
  guideCache = { key, result };
  return result;
}

function download(what) {
  const base = baseName(source?.name);
  if (what === 'pattern') {
    save(document, Uint8Array.from(history.current, (c) => c.charCodeAt(0)), `${base}.txt`, 'text/plain');
    return;
  }
  if (what === 'image') {
    save(document, image.png, `${base}${image.fused ? '-ironed' : ''}.png`, 'image/png');
    return;
  }
  chain('Making the guide…', async (stale) => {
    const result = await guide();
    if (stale()) return;
    if (what === 'pdf') save(document, result.pdf, `${base}-guide.pdf`, 'application/pdf');
    else save(document, result.csv, `${base}-list.csv`, 'text/csv');
  });
}

function wire() {
  watchFiles(document, takeFile);
  for (const input of document.querySelectorAll('input[name="view"]')) input.addEventListener('change', () => render('Drawing the pattern…'));
  for (const input of document.querySelectorAll('input[name="tool"]')) input.addEventListener('change', () => preview.setTool(input.value));
  $('undo').addEventListener('click', () => undoRedo(() => history.undo()));
  $('redo').addEventListener('click', () => undoRedo(() => history.redo()));
  $('download-pdf').addEventListener('click', () => download('pdf'));
  $('download-csv').addEventListener('click', () => download('csv'));
  $('download-pattern').addEventListener('click', () => download('pattern'));
  $('download-image').addEventListener('click', () => download('image'));
  $('owned-export').addEventListener('click', () =>
    save(document, new TextEncoder().encode(owned.exportText()), 'colours-i-own.txt', 'text/plain'));
  document.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.target.matches('input[type="text"], input[type="number"]')) return;
    const key = event.key.toLowerCase();
    if (key === 'z' && !event.shiftKey) undoRedo(() => history.undo());
    else if ((key === 'z' && event.shiftKey) || key === 'y') undoRedo(() => history.redo());
    else return;
    event.preventDefault();
  });
}

async function start() {
  wire();
  try {
    await engine.start();
    const catalog = await engine.run('catalog');
    form.setPalettes(catalog.palettes);
    owned.show(form.selectedPalette());
    fillColourChoices($('paint-color'), true);
    status.done('empty', 'Ready: choose a picture.');
  } catch (error) {
    status.failed(`The bead engine could not be loaded: ${error.message.replace(/\.$/, '')}. Reload the page to try again.`);
  }
  registerOffline();
}

async function registerOffline() {
  if (!('serviceWorker' in navigator)) return;
  try {
    await navigator.serviceWorker.register('sw.js');
    await navigator.serviceWorker.ready;
    document.body.dataset.offline = 'ready';
  } catch {
    // Without a service worker the page still works while online.
  }
}

start();
