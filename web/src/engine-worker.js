// The engine in a worker: jobs come as {id, job, ...arguments}; the answer is
// progress messages, then one {id, type: 'done', result} or {id, type:
// 'failed', message}, the message being the text the command line prints.
// Pattern texts and symbols are strings of one character per byte (as the
// files hold them); names and messages are ordinary text. show also gives
// `layers`, the image of every layer (png is the first); fileName, with the
// pattern jobs, and names, with guide, name the files in messages and titles.
import createQuilto from './quilto.js';

let compiled = null;

function wasmModule() {
  compiled ??= WebAssembly.compileStreaming(fetch(new URL('quilto.wasm', import.meta.url)));
  return compiled;
}

class Refusal extends Error {}

async function instance() {
  const module = await wasmModule();
  return createQuilto({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((made) => receive(made));
      return {};
    },
  });
}

// The pattern jobs are small: one instance serves them all.
let shared = null;
const sharedInstance = () => (shared ??= instance());

function checked(result) {
  if (result && typeof result === 'object' && 'failed' in result) throw new Refusal(result.failed);
  return result;
}

const withPicture = (message) => ({ ...message, picture: new Uint8Array(message.picture) });

const jobs = {
  // {module}: the compiled quilto.wasm → {version}.
  async init(message) {
    if (message.module) compiled = Promise.resolve(message.module);
    shared = null;
    return { version: (await sharedInstance()).version() };
  },
  // → {palettes: [{name, title, pitchMm, board, colors: [{symbol, code, name, finish, rgb}]}]}.
  async catalog() {
    return (await sharedInstance()).catalog();
  },
  // The jobs that claim much memory get an instance of their own, which
  // gives it back when they end.
  // {picture: ArrayBuffer, fileName, palette | paletteText, options} → {pattern, notices, counts}.
  async picture(message, progress) {
    return (await instance()).picture(withPicture(message), progress);
  },
  // {pattern, palette | paletteText, scale, fused, background: [r, g, b] from 0 to 1 | null}
  // → {png, layers, width, height, notices}.
  async show(message, progress) {
    return (await instance()).show(message, progress);
  },
  // {patterns, names?, palette | paletteText, paper, pitch, mirror} → {pdf, csv, notices}.
  async guide(message, progress) {
    return (await instance()).guide(message, progress);
  },
  // {text, fileName?} → {pattern, type, layers}.
  async pattern(message) {
    return (await sharedInstance()).pattern(message);
  },
  // {pattern, scale, x, y, layer?} (a pixel of show's image) → {layer, row, column} | null.
  async cellAt(message) {
    return (await sharedInstance()).cellAt(message);
  },
  // {pattern, cells: [{layer, row, column}], symbol} ('.' empties) → {pattern}.
  async paint(message) {
    return (await sharedInstance()).paint(message);
  },
  // {pattern, palette | paletteText, replace: [[from, to]]} (symbols or codes) → {pattern, notices}.
  async recolor(message) {
    return (await sharedInstance()).recolor(message);
  },
  // {pattern, palette | paletteText} → {colors: [{..., total, perBoard}], boards: [{label}]}.
  async counts(message) {
    return (await sharedInstance()).counts(message);
  },
};

// A trap of the module (its memory exhausted, say) is no refusal of the engine's.
function failureMessage(error) {
  if (error instanceof Refusal) return error.message;
  if (error instanceof RangeError || /memory/i.test(String(error?.message)))
    return 'The picture needs more memory than this browser gives the page; try a smaller picture.';
  return `The engine stopped: ${error?.message ?? error}`;
}

// A job's answer carries its ArrayBuffers over rather than copying them.
function transferables(result) {
  const values = Object.values(result ?? {});
  return [...values, ...(Array.isArray(result?.layers) ? result.layers : [])].filter(
    (value, index, all) => value instanceof ArrayBuffer && all.indexOf(value) === index,
  );
}

async function answer(message, post) {
  const { id, job } = message;
  const progress = (stage, fraction) => post({ id, type: 'progress', stage, fraction });
  try {
    if (!Object.hasOwn(jobs, job)) throw new Refusal(`Unknown job ${job}.`);
    const result = checked(await jobs[job](message, progress));
    post({ id, type: 'done', result }, transferables(result));
  } catch (error) {
    // An exception thrown through the module may leave its stack behind: the
    // next small job gets a fresh instance.
    if (!(error instanceof Refusal)) shared = null;
    post({ id, type: 'failed', message: failureMessage(error) });
  }
}

// A browser's worker, or a node worker thread for the tests.
let queue = Promise.resolve();
if (typeof WorkerGlobalScope !== 'undefined') {
  const post = (message, transfer) => self.postMessage(message, transfer);
  self.onmessage = (event) => (queue = queue.then(() => answer(event.data, post)));
} else {
  const { parentPort } = await import('node:worker_threads');
  const post = (message, transfer) => parentPort.postMessage(message, transfer);
  parentPort.on('message', (message) => (queue = queue.then(() => answer(message, post))));
}
