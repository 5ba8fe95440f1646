// Times the page in headless Chromium on a 12-megapixel JPEG: file pick →
// preview on the first pick after loading and warm (best of the picks after
// it), the longest main-thread task while the jobs run, and the gzipped size
// of what a first visit loads. One line a figure, with its goal.
// Usage: node web/test/browser/bench.mjs [picks]   (web/dist built, as for the tests)

import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { webDir, scratch, serve, launch, openPage, magick } from './harness.mjs';

const picks = Math.max(2, Number(process.argv[2] ?? 5));
const photo = join(scratch(), 'photo.jpg');
// A plasma is photo-like: smooth areas, edges and noise, all colours.
magick('-seed', '7', '-size', '4000x3000', 'plasma:', '-quality', '90', photo);

const server = await serve();
const chromium = await launch();
try {
  const { page } = await openPage(chromium.browser, null);
  await page.evaluateOnNewDocument(() => {
    window.longestTask = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
    }).observe({ type: 'longtask', buffered: true });
  });
  await page.goto(server.url);
  await page.waitForFunction(() => document.body.dataset.state === 'empty');

  const times = [];
  let longest = 0;
  for (let i = 0; i < picks; i++) {
    // From the input's change event to the drawn preview, timed in the page.
    await page.evaluate(() => {
      window.longestTask = 0;
      const input = document.getElementById('file-input');
      const before = Number(document.body.dataset.pattern || 0);
      window.pickTime = new Promise((resolve) => {
        input.addEventListener('change', () => {
          const start = performance.now();
          new MutationObserver((_, observer) => {
            if (Number(document.body.dataset.pattern || 0) > before && document.body.dataset.state === 'ready') {
              observer.disconnect();
              resolve(performance.now() - start);
            }
          }).observe(document.body, { attributes: true });
        }, { once: true, capture: true });
      });
    });
    await (await page.$('#file-input')).uploadFile(photo);
    times.push(await page.evaluate(() => window.pickTime));
    // Long tasks are reported after they end: give the observer its turn.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    longest = Math.max(longest, await page.evaluate(() => window.longestTask));
  }

  const dist = join(webDir, 'dist');
  const gzipped = readdirSync(dist).reduce((sum, name) => sum + gzipSync(readFileSync(join(dist, name)), { level: 9 }).length, 0);
  const ms = (value) => value.toFixed(0);
  // The layout of bench/run's lines.
  const line = (label, value, goal) => console.log(`${label.padEnd(62)} ${String(value).padStart(8)}   (goal ${goal})`);
  line('page: 12 MP JPEG, file pick → preview, first (ms)', ms(times[0]), '≤ 250');
  line('page: 12 MP JPEG, file pick → preview, warm (ms)', ms(Math.min(...times.slice(1))), '≤ 120');
  // The observer reports only tasks of 50 ms and more.
  line('page: longest main-thread task during the jobs (ms)', longest ? ms(longest) : '< 50', '≤ 50');
  line('page: page, scripts and wasm, gzipped (KB)', (gzipped / 1024).toFixed(0), '≤ 500');
} finally {
  await chromium.close();
  await server.stop();
}
