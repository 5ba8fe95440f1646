// What the node tests share: the native and the WebAssembly command lines,
// pictures of every format made from the sample by ImageMagick, and a client
// of the worker as the page talks to it.
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Worker } from 'node:worker_threads';

export const root = fileURLToPath(new URL('../../../', import.meta.url));
export const native = process.env.QUILTO_NATIVE ?? join(root, 'build-web/native/quilto');
const wasmProgram = process.env.QUILTO_WASM_PROGRAM ?? join(root, 'build-web/wasm/quilto.js');
const dist = process.env.QUILTO_WEB_DIST ?? join(root, 'web/dist');

export function scratch() {
  return mkdtempSync(join(tmpdir(), 'quilto-web-'));
}

function run(command, args, cwd) {
  const done = spawnSync(command, args, { cwd, encoding: 'latin1', maxBuffer: 1 << 28 });
  if (done.error) throw done.error;
  return { status: done.status, stdout: done.stdout, stderr: done.stderr };
}

export const runNative = (args, cwd) => run(native, args, cwd);
export const runWasm = (args, cwd) => run(process.execPath, [wasmProgram, ...args], cwd);

// The sample in every format quilto reads, in folder.
export const pictureFormats = [
  ['png', []],
  ['jpg', ['-quality', '90']],
  ['progressive.jpg', ['-interlace', 'JPEG', '-quality', '85']],
  ['gif', []],
  ['webp', ['-quality', '80']],
  ['lossless.webp', ['-define', 'webp:lossless=true']],
  ['bmp', ['-type', 'TrueColor']],
  ['ppm', []],
  ['pgm', ['-colorspace', 'Gray']],
  ['pbm', ['-monochrome']],
];

export function makePictures(folder) {
  return pictureFormats.map(([extension, options]) => {
    const name = `sample.${extension}`;
    const target = extension === 'bmp' ? `BMP3:${join(folder, name)}` : join(folder, name);
    const made = spawnSync('convert', [join(root, 'docs/sample.png'), ...options, target]);
    if (made.status !== 0) throw new Error(`convert could not write ${name}: ${made.stderr}`);
    return name;
  });
}

export const readBytes = (path) => readFileSync(path);
export const writeBytes = (path, bytes) => writeFileSync(path, bytes);
export const latin1 = (buffer) => Buffer.from(buffer).toString('latin1');

// The worker file runs in a node worker thread, as an ES module beside quilto.js.
export async function startWorker() {
  const folder = scratch();
  cpSync(dist, folder, { recursive: true });
  writeFileSync(join(folder, 'package.json'), '{"type": "module"}\n');
  const worker = new Worker(join(folder, 'engine-worker.js'));
  const module = await WebAssembly.compile(readFileSync(join(folder, 'quilto.wasm')));
  const waiting = new Map();
  let next = 1;
  worker.on('message', (message) => {
    const job = waiting.get(message.id);
    if (message.type === 'progress') return job.progress.push(message);
    waiting.delete(message.id);
    job.resolve({ ...message, progress: job.progress });
  });
  const call = (job, args = {}, transfer = []) =>
    new Promise((resolve) => {
      const id = next++;
      waiting.set(id, { resolve, progress: [] });
      worker.postMessage({ id, job, ...args }, transfer);
    });
  const init = await call('init', { module });
  if (init.type !== 'done') throw new Error(`init failed: ${init.message}`);
  return { call, stop: () => worker.terminate(), version: init.result.version };
}
