// Bad files, a cut network and the keyboard: the page says what went wrong
// in the engine's words and goes on working, offline after one visit, and
// every control can be reached and named.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { rootDir, scratch, serve, launch, openPage, pick, settled, errorText, native, nativeFailure, magick, redraw, download } from './harness.mjs';

const sample = join(rootDir, 'docs/sample.png');
let server, chromium, work;

before(async () => {
  work = scratch();
  server = await serve();
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await server?.stop();
});

test('a broken file shows the engine message and the next good file works', async () => {
  const { page } = await openPage(chromium.browser, server.url);
  const jpeg = join(work, 'sample.jpg');
  magick(sample, '-quality', '90', jpeg);
  const cases = [
    ['truncated.jpg', readFileSync(jpeg).subarray(0, 1500)],
    ['unknown.png', Buffer.from('these bytes are no picture at all\n')],
  ];
  for (const [name, bytes] of cases) {
    const file = join(work, name);
    writeFileSync(file, bytes);
    const input = await page.$('#file-input');
    await input.uploadFile(file);
    await page.waitForFunction(() => document.body.dataset.state === 'failed');
    const shown = (await errorText(page)).trim();
    const printed = nativeFailure('picture', file, 'brands/hama-midi.txt', join(work, 'out.txt'));
    assert.ok(shown.length > 0 && printed.includes(shown.split('\n')[0]), `${name}: "${shown}" against "${printed}"`);
    assert.doesNotMatch(shown, /::|\bclass\b/);
    await pick(page, sample);
    assert.equal(await errorText(page), '');
  }
  await page.close();
});

test('a picture picked while another is read or matched replaces it', async () => {
  const opened = await openPage(chromium.browser, server.url);
  const { page } = opened;
  const photo = join(work, 'photo.png');
  magick('-seed', '3', '-size', '4000x3000', 'plasma:', photo);
  const small = join(work, 'expected.txt');
  native('picture', sample, 'brands/hama-midi.txt', small, '--pegboard', 'square', '29');
  // The second file comes while the first is still being read, then while it is being matched.
  const waits = [async () => {}, () => page.waitForFunction(() => document.body.dataset.state === 'working')];
  for (const wait of waits) {
    await redraw(page, async () => {
      const input = await page.$('#file-input');
      await input.uploadFile(photo);
      await wait();
      await input.uploadFile(sample);
    });
    await settled(page, ['ready']);
    assert.equal(await page.$eval('#source-name', (element) => element.textContent), 'sample.png');
    assert.deepEqual((await download(opened, '#download-pattern')).bytes, readFileSync(small));
  }
  await page.close();
});

test('after one visit the page works with the network cut', async () => {
  const offlineServer = await serve();
  const { page } = await openPage(chromium.browser, offlineServer.url);
  await page.waitForFunction(() => document.body.dataset.offline === 'ready' && navigator.serviceWorker.controller);
  await offlineServer.stop();
  await page.setOfflineMode(true);
  await page.reload();
  await settled(page, ['empty']);
  await pick(page, sample);
  assert.ok(await page.$eval('#preview-canvas', (canvas) => canvas.width > 0));
  await page.setOfflineMode(false);
  await page.close();
});

test('every control is reached by Tab and has a name', async () => {
  const { page } = await openPage(chromium.browser, server.url);
  await pick(page, sample);
  await page.click('#owned summary');
  const controls = await page.$$eval(
    'input:not([type="hidden"]), select, button, summary, [tabindex="0"]',
    (elements) => elements.filter((element) => element.checkVisibility() && !element.disabled).map((element) => element.id || element.outerHTML.slice(0, 60)),
  );
  const reached = new Set();
  for (let i = 0; i < controls.length * 2 && reached.size < controls.length; i++) {
    await page.keyboard.press('Tab');
    reached.add(await page.evaluate(() => document.activeElement.id || document.activeElement.outerHTML.slice(0, 60)));
  }
  // Radio groups take one Tab stop; their other members are reached by arrows.
  const radios = await page.$$eval('input[type="radio"]:not(:checked)', (elements) => elements.map((element) => element.id));
  const missing = controls.filter((id) => !reached.has(id) && !radios.includes(id));
  assert.deepEqual(missing, []);

  const tree = await page.accessibility.snapshot({ interestingOnly: true });
  const unnamed = [];
  const roles = new Set(['button', 'checkbox', 'combobox', 'radio', 'spinbutton', 'textbox', 'slider', 'link', 'menulistpopup']);
  (function walk(node) {
    if (roles.has(node.role) && !node.name?.trim()) unnamed.push(node.role);
    for (const child of node.children ?? []) walk(child);
  })(tree);
  assert.deepEqual(unnamed, []);
  await page.close();
});

test('text keeps AA contrast against its background, at desktop and phone sizes', async () => {
  const { page } = await openPage(chromium.browser, server.url);
  await pick(page, sample);
  await page.click('#owned summary');
  for (const width of [1280, 390]) {
    await page.setViewport({ width, height: 900 });
    const failures = await page.evaluate(() => {
      const rgb = (text) => text.match(/[\d.]+/g).map(Number);
      const luminance = ([r, g, b]) => {
        const linear = (c) => ((c /= 255) <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
        return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
      };
      // The first opaque background behind an element; the page's is white.
      const background = (element) => {
        for (let at = element; at; at = at.parentElement) {
          const [r, g, b, a = 1] = rgb(getComputedStyle(at).backgroundColor);
          if (a > 0.5 && !getComputedStyle(at).backgroundImage.includes('gradient')) return [r, g, b];
        }
        return [255, 255, 255];
      };
      const failing = [];
      for (const element of document.querySelectorAll('body *')) {
        const text = [...element.childNodes].filter((node) => node.nodeType === 3).map((node) => node.textContent).join('').trim();
        if (!text || !element.checkVisibility() || element.closest(':disabled, [aria-disabled="true"]')) continue;
        const style = getComputedStyle(element);
        const large = parseFloat(style.fontSize) >= 24 || (parseFloat(style.fontSize) >= 18.66 && Number(style.fontWeight) >= 700);
        const [l1, l2] = [luminance(rgb(style.color)), luminance(background(element))].sort((a, b) => b - a);
        const ratio = (l1 + 0.05) / (l2 + 0.05);
        if (ratio < (large ? 3 : 4.5)) failing.push(`${text.slice(0, 30)}: ${ratio.toFixed(2)}`);
      }
      return failing;
    });
    assert.deepEqual(failures, [], `at ${width} px`);
  }
  await page.close();
});
