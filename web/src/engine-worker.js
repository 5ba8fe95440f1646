// The engine in a worker: jobs come as {id, job, ...arguments}; the answer is
// progress messages, then one {id, type: 'done', result} or {id, type:
// 'failed', message}, the message being the text the command line prints.
// Pattern texts and symbols are strings of one character per byte (as the
// files hold them); names and messages are ordinary text. Each job runs in a
// fresh instance of the compiled module, so no job sees another's memory
// and a large one gives its memory back when it ends; the small pattern
// jobs share one.
import createQuilto from './quilto.js';

let compiled = null;

function wasmModule() {
  compiled ??= WebAssembly.compileStreaming(fetch(new URL('quilto.wasm', import.meta.url)));
  return compiled;
}

class Refusal extends Error {}

async function instance() {
  const module = await wasmModule();
  const output = { out: [], err: [] };
  const engine = await createQuilto({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((made) => receive(made));
      return {};
    },
    print: (line) => output.out.push(line),
    printErr: (line) => output.err.push(line),
  });
  engine.output = output;
  return engine;
}

// The pattern jobs are small and touch no file: one instance serves them all.
let shared = null;
const sharedInstance = () => (shared ??= instance());

const bytesOf = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));

function textOf(bytes) {
  let text = '';
  for (let at = 0; at < bytes.length; at += 0x8000)
    text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
  return text;
}

const copyOf = (bytes) => bytes.slice().buffer;

// What the command wrote on its standard error stream, as one message,
// without the C++ class a report names.
const messageOf = (engine) =>
  engine.output.err
    .join('\n')
    .replace(/^ZARV class [\w:]+: /gm, '')
    .trimEnd();

// Runs the command line in the instance; a failure becomes the refusal.
function run(engine, args) {
  engine.output.err.length = 0;
  const status = engine.callMain(args);
  if (status !== 0) throw new Refusal(messageOf(engine) || `quilto ${args[0]} failed`);
  return engine.output.err.slice();
}

function checked(result) {
  if (result && typeof result === 'object' && 'failed' in result) throw new Refusal(result.failed);
  return result;
}

// The palette argument as the command takes it: a built-in name, or a file of the given text.
function paletteFile(engine, message) {
  if (message.palette) return message.palette;
  if (typeof message.paletteText !== 'string') throw new Refusal('A palette is needed: palette or paletteText.');
  engine.FS.writeFile('/work/palette.txt', bytesOf(message.paletteText));
  return '/work/palette.txt';
}

const paletteArguments = (message) => [message.palette || '', message.palette ? '' : message.paletteText || ''];

function workFolder(engine) {
  engine.FS.mkdir('/work');
  engine.FS.chdir('/work');
}

// The command's options for the picture job; those quilto does not have yet are refused.
function pictureOptions(options = {}) {
  const args = [];
  const pegboard = options.pegboard;
  if (pegboard) {
    if (pegboard.width !== undefined || pegboard.height !== undefined)
      throw new Refusal('A pegboard of width and height is not available yet: give a type and a size.');
    args.push('--pegboard', String(pegboard.type), String(pegboard.size));
  }
  if (options.sharp) args.push('--sharp');
  if (options.perceptual) args.push('--perceptual');
  if (options.dithering) args.push('--dithering');
  if (options.maxColors) args.push('--max-colors', String(options.maxColors));
  if (options.only?.length) args.push('--only', options.only.join(','));
  if (options.exclude?.length) args.push('--exclude', options.exclude.join(','));
  const unavailable = [];
  if (options.boards) unavailable.push('boards');
  if (options.finish !== undefined && options.finish !== null) unavailable.push('finish');
  if (options.clean) unavailable.push('clean');
  if (options.minCount) unavailable.push('minCount');
  if (unavailable.length) throw new Refusal(`Not available yet: ${unavailable.join(', ')}.`);
  return args;
}

// A picture's name keeps its extension, which may choose its format, and nothing that names a folder.
const pictureName = (fileName) => `/work/${String(fileName || 'picture').replace(/[^A-Za-z0-9._-]/g, '_').replace(/^\.+/, '_')}`;

function pngSize(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return { width: view.getUint32(16), height: view.getUint32(20) };
}

function writePatterns(engine, message) {
  const patterns = message.patterns ?? [message.pattern];
  return patterns.map((text, index) => {
    const name = message.names?.[index] ?? (patterns.length === 1 ? 'pattern.txt' : `pattern-${index + 1}.txt`);
    engine.FS.writeFile(`/work/${name}`, bytesOf(text));
    return name;
  });
}

const jobs = {
  async catalog() {
    const engine = await sharedInstance();
    const palettes = [];
    for (const name of engine.builtinNames()) {
      if (!/^(palettes|brands)\/.*\.txt$/.test(name)) continue;
      const { colors } = checked(engine.paletteColours(name, ''));
      palettes.push({ name, title: name.slice(name.indexOf('/') + 1), pitchMm: null, board: null, colors });
    }
    return { result: { palettes } };
  },

  async picture(message, progress) {
    const args = pictureOptions(message.options);
    const engine = await instance();
    workFolder(engine);
    const picture = pictureName(message.fileName);
    engine.FS.writeFile(picture, new Uint8Array(message.picture));
    const palette = paletteFile(engine, message);
    progress('decoding', 0);
    const notices = run(engine, ['picture', picture, palette, '/work/pattern.txt', ...args]);
    progress('matching', 1);
    const pattern = textOf(engine.FS.readFile('/work/pattern.txt'));
    const { colors } = checked(engine.counts(pattern, ...paletteArguments(message)));
    const counts = colors.map(({ symbol, total }) => ({ symbol, count: total }));
    return { result: { pattern, notices, counts } };
  },

  async show(message, progress) {
    if (message.fused) throw new Refusal('The fused look is not available yet.');
    const engine = await instance();
    workFolder(engine);
    const [pattern] = writePatterns(engine, { pattern: message.pattern });
    const args = ['show', paletteFile(engine, message), pattern, '/work/board.png'];
    if (message.scale !== undefined && message.scale !== null) args.push('-s', String(message.scale));
    if (message.background) args.push('--background', ...message.background.map(String));
    progress('drawing', 0);
    const notices = run(engine, args);
    progress('drawing', 1);
    const png = engine.FS.readFile('/work/board.png');
    return { result: { png: copyOf(png), ...pngSize(png), notices } };
  },

  async cellAt(message) {
    const engine = await sharedInstance();
    const cell = checked(engine.cellAt(message.pattern, message.scale, message.x, message.y, message.layer ?? 0));
    return { result: cell };
  },

  async paint(message) {
    const engine = await sharedInstance();
    return { result: checked(engine.paint(message.pattern, message.cells, message.symbol)) };
  },

  async recolor(message) {
    const engine = await sharedInstance();
    return { result: checked(engine.recolor(message.pattern, ...paletteArguments(message), message.replace)) };
  },

  async counts(message) {
    const engine = await sharedInstance();
    return { result: checked(engine.counts(message.pattern, ...paletteArguments(message))) };
  },

  async guide(message, progress) {
    const engine = await instance();
    workFolder(engine);
    const patterns = writePatterns(engine, message);
    const args = [paletteFile(engine, message), ...patterns];
    if (message.paper) args.push('--paper', message.paper);
    if (message.pitch) args.push('--pitch', message.pitch);
    if (message.mirror) args.push('--mirror');
    progress('pages', 0);
    run(engine, ['instruction', ...args, '-o', '/work/guide.pdf']);
    progress('pages', 1);
    run(engine, ['instruction', ...args, '-o', '/work/guide.csv']);
    const pdf = copyOf(engine.FS.readFile('/work/guide.pdf'));
    const csv = copyOf(engine.FS.readFile('/work/guide.csv'));
    return { result: { pdf, csv } };
  },

  async pattern(message) {
    const engine = await sharedInstance();
    return { result: checked(engine.openPattern(message.text)) };
  },

  async init(message) {
    if (message.module) compiled = Promise.resolve(message.module);
    shared = null;
    const engine = await instance();
    engine.callMain(['--version']);
    const version = engine.output.out.join(' ').replace(/^.*--\s*/, '').trim();
    return { result: { version } };
  },
};

// A job's answer carries its ArrayBuffers over rather than copying them.
function transferables(result) {
  return Object.values(result ?? {}).filter((value) => value instanceof ArrayBuffer);
}

async function answer(message, post) {
  const { id, job } = message;
  const progress = (stage, fraction) => post({ id, type: 'progress', stage, fraction });
  try {
    if (!Object.hasOwn(jobs, job)) throw new Refusal(`Unknown job ${job}.`);
    const { result } = await jobs[job](message, progress);
    post({ id, type: 'done', result }, transferables(result));
  } catch (error) {
    const message = error instanceof Refusal ? error.message : `The engine failed: ${error?.message ?? error}`;
    post({ id, type: 'failed', message });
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
