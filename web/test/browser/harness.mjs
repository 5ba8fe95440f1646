// What the browser tests share: the served site, a headless Chromium with a
// fresh profile, the native quilto for the expected bytes, and a PNG reader.

import { spawn, execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

export const webDir = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const rootDir = resolve(webDir, '..');
export const quilto = process.env.QUILTO ?? join(rootDir, 'build/quilto');

export function scratch() {
  return mkdtempSync(join(tmpdir(), 'quilto-web-'));
}

// web/serve (or the server QUILTO_WEB_SERVE names, which takes a port and
// prints it as http.server does) on a free port; resolves once it listens.
export function serve() {
  const command = process.env.QUILTO_WEB_SERVE ?? join(webDir, 'serve');
  return new Promise((resolvePromise, reject) => {
    const server = spawn(command, ['0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    server.stdout.on('data', (chunk) => {
      output += chunk;
      const port = /port (\d+)/.exec(output)?.[1];
      if (port) resolvePromise({ url: `http://127.0.0.1:${port}/`, stop: () => stop(server) });
    });
    server.on('exit', (code) => reject(new Error(`web/serve ended (${code}): ${output}`)));
  });
}

function stop(server) {
  if (server.exitCode !== null) return Promise.resolve();
  return new Promise((resolvePromise) => {
    server.once('exit', resolvePromise);
    server.kill();
  });
}

export async function launch() {
  const profile = scratch();
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', args, headless: true, userDataDir: profile,
  });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page with downloads going to a folder of its own and every request
// recorded, so a test can tell that nothing left this machine.
export async function openPage(browser, url, { width = 1280, height = 900 } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const downloads = scratch();
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true });
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (url) {
    await page.goto(url);
    await settled(page, ['empty']);
  }
  return { page, session, downloads, requests, errors };
}

// Waits on the page's own state: the body's data-state, and data-pattern,
// which counts the previews drawn.
export async function settled(page, states = ['ready', 'failed', 'empty']) {
  await page.waitForFunction((wanted) => wanted.includes(document.body.dataset.state), { timeout: 60000 }, states);
  return page.evaluate(() => ({ state: document.body.dataset.state, pattern: Number(document.body.dataset.pattern || 0) }));
}

export async function drawn(page, before) {
  await page.waitForFunction(
    (count) => {
      const { state, pattern } = document.body.dataset;
      return state === 'failed' || (state === 'ready' && Number(pattern || 0) > count);
    },
    { timeout: 60000 },
    before,
  );
  const state = await page.evaluate(() => document.body.dataset.state);
  if (state === 'failed') throw new Error(`the page failed: ${await errorText(page)}`);
}

export const patternCount = (page) => page.evaluate(() => Number(document.body.dataset.pattern || 0));
export const errorText = (page) => page.$eval('#error', (element) => element.textContent);

// Runs a change that redraws the preview and waits for the new drawing.
export async function redraw(page, change) {
  const before = await patternCount(page);
  await change();
  await drawn(page, before);
}

export async function pick(page, file) {
  await redraw(page, async () => {
    const input = await page.$('#file-input');
    await input.uploadFile(file);
  });
}

// A real drop event carrying the file, as a file manager sends it, or a
// paste of it, as from a clipboard.
export function handOver(page, file, name, how = 'drop') {
  const base64 = readFileSync(file).toString('base64');
  return page.evaluate(
    (data, fileName, kind) => {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], fileName));
      if (kind === 'paste') {
        document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }));
        return;
      }
      const zone = document.getElementById('drop-zone');
      zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    },
    base64,
    name,
    how,
  );
}

// Clicks a download button and gives the saved file's name and bytes. Files
// are saved under their download's id, so no two downloads mix. Chromium
// drops downloads that come faster than about ten a second, as these tests
// ask for them: a click that starts none is made again.
export async function download(opened, button) {
  const { session, page } = opened;
  let begun = null, signal;
  const begin = (event) => {
    begun ??= event;
    signal?.();
  };
  session.on('Browser.downloadWillBegin', begin);
  const completed = new Promise((resolvePromise, reject) => {
    const progress = (event) => {
      if (event.guid !== begun?.guid || event.state === 'inProgress') return;
      session.off('Browser.downloadProgress', progress);
      if (event.state === 'completed') resolvePromise();
      else reject(new Error(`download ${event.state}`));
    };
    session.on('Browser.downloadProgress', progress);
  });
  try {
    for (let attempt = 0; attempt < 3 && !begun; attempt++) {
      const started = new Promise((resolvePromise) => {
        signal = resolvePromise;
        setTimeout(resolvePromise, 2000).unref();
      });
      await page.click(button);
      await started;
    }
  } finally {
    session.off('Browser.downloadWillBegin', begin);
  }
  if (!begun) throw new Error(`no download from ${button}`);
  await completed;
  return { name: begun.suggestedFilename, bytes: readFileSync(join(opened.downloads, begun.guid)) };
}

// The native command; resolves to its standard output, or throws with its
// standard error.
export function native(...args) {
  return nativeIn(undefined, ...args);
}

// The same in a folder: the guide's title is the pattern file's name as given.
export function nativeIn(cwd, ...args) {
  const result = spawnSync(quilto, args, { cwd, maxBuffer: 1 << 28 });
  if (result.status !== 0) {
    const error = new Error(`quilto ${args.join(' ')} failed: ${result.stderr}`);
    error.stderr = String(result.stderr);
    throw error;
  }
  return result.stdout;
}

export function nativeFailure(...args) {
  const result = spawnSync(quilto, args);
  if (result.status === 0) throw new Error(`quilto ${args.join(' ')} succeeded`);
  return String(result.stderr);
}

export function magick(...args) {
  execFileSync('convert', args);
}

// RGBA pixels of the preview canvas as the page holds them.
export async function previewPixels(page) {
  const { width, height, data } = await page.evaluate(() => {
    const canvas = document.getElementById('preview-canvas');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let text = '';
    for (let i = 0; i < pixels.data.length; i += 0x8000) text += String.fromCharCode(...pixels.data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, data: btoa(text) };
  });
  return { width, height, rgba: Buffer.from(data, 'base64') };
}

// Eight-bit, non-interlaced PNGs (what quilto writes) as RGBA.
export function decodePng(bytes) {
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let offset = 8, width = 0, height = 0, colorType = 0;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      [width, height, colorType] = [body.readUInt32BE(0), body.readUInt32BE(4), body[9]];
      if (body[8] !== 8 || body[12] !== 0 || ![2, 6].includes(colorType)) throw new Error('unsupported PNG');
    }
    if (type === 'IDAT') data.push(body);
    offset += 12 + length;
  }
  const channels = colorType === 6 ? 4 : 3;
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      rows[y * stride + x] = (value + predictor) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4, 0xff);
  for (let i = 0; i < width * height; i++) rows.copy(rgba, i * 4, i * channels, i * channels + channels);
  return { width, height, rgba };
}

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

