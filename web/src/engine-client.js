// The page's side of the engine worker. One job runs at a time: a new job
// ends the running one by ending its worker, since a WebAssembly call cannot
// be interrupted. The module is compiled once and handed to every new worker,
// so a restart costs an instantiation, not a compilation.

export class Superseded extends Error {
  constructor() {
    super('replaced by a newer job');
    this.name = 'Superseded';
  }
}

export class EngineClient {
  constructor({ workerUrl = 'engine-worker.js', wasmUrl = 'quilto.wasm' } = {}) {
    this.workerUrl = workerUrl;
    this.wasmUrl = wasmUrl;
    this.module = null;
    this.worker = null;
    this.ready = null;
    this.nextId = 1;
    this.running = null;
    this.version = '';
  }

  async start() {
    this.module = await compile(this.wasmUrl);
    await this.spawn();
    return this.version;
  }

  spawn() {
    this.worker = new Worker(this.workerUrl, { type: 'module' });
    this.worker.onmessage = (event) => this.receive(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault?.();
      this.fail(event.message || 'The bead engine stopped.');
    };
    if (!this.module) {
      this.ready = Promise.resolve();
      return this.ready;
    }
    this.ready = this.send('init', { module: this.module }).then((result) => {
      this.version = result?.version ?? '';
    });
    return this.ready;
  }

  // Runs one job; onProgress gets (stage, fraction). Rejects with Superseded
  // when a later job took its place.
  async run(job, args = {}, { onProgress, transfer = [] } = {}) {
    if (this.running) {
      this.running.reject(new Superseded());
      this.running = null;
      this.worker.terminate();
      this.worker = null;
    }
    if (!this.worker) this.spawn();
    const ready = this.ready;
    const id = this.nextId++;
    const promise = new Promise((resolve, reject) => {
      this.running = { id, resolve, reject, onProgress };
    });
    ready.then(
      () => this.running?.id === id && this.worker.postMessage({ id, job, ...args }, transfer),
      (error) => this.running?.id === id && this.settle(id, 'failed', null, error.message),
    );
    return promise;
  }

  // The init message goes out before any job and is not replaceable.
  send(job, args) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pendingInit = { id, resolve, reject };
      this.worker.postMessage({ id, job, ...args });
    });
  }

  receive(message) {
    const init = this.pendingInit;
    if (init && message.id === init.id) {
      if (message.type === 'progress') return;
      this.pendingInit = null;
      if (message.type === 'done') init.resolve(message.result);
      else init.reject(new Error(message.message));
      return;
    }
    if (!this.running || message.id !== this.running.id) return;
    if (message.type === 'progress') {
      this.running.onProgress?.(message.stage, message.fraction);
      return;
    }
    this.settle(message.id, message.type, message.result, message.message);
  }

  settle(id, type, result, text) {
    const job = this.running;
    if (!job || job.id !== id) return;
    this.running = null;
    if (type === 'done') job.resolve(result);
    else job.reject(new Error(text || 'The bead engine failed.'));
  }

  fail(text) {
    const init = this.pendingInit;
    this.pendingInit = null;
    init?.reject(new Error(text));
    if (this.running) this.settle(this.running.id, 'failed', null, text);
    // A worker that died on its own is replaced when the next job comes.
    this.worker.terminate();
    this.worker = null;
  }
}

async function compile(url) {
  try {
    return await WebAssembly.compileStreaming(fetch(url));
  } catch {
    // A server that does not send application/wasm still serves the bytes.
    try {
      const response = await fetch(url);
      if (!response.ok) return null;
      return await WebAssembly.compile(await response.arrayBuffer());
    } catch {
      return null;
    }
  }
}
