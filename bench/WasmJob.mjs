// Times the main job in the WebAssembly engine as the page's worker runs it:
// a fresh instance of the compiled module per job, the picture's bytes
// handed over, the pattern back. Prints the first run's seconds and the best
// of the runs. Usage: node bench/WasmJob.mjs web/dist picture [runs]
import { copyFileSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [dist, picture, runs = '5'] = process.argv.slice(2);
// An ES module file, whatever package.json lies beside the build.
const folder = mkdtempSync(join(tmpdir(), 'quilto-bench-'));
copyFileSync(join(dist, 'quilto.js'), join(folder, 'quilto.mjs'));
const { default: createQuilto } = await import(pathToFileURL(join(folder, 'quilto.mjs')));
const module = await WebAssembly.compile(readFileSync(join(dist, 'quilto.wasm')));
const bytes = new Uint8Array(readFileSync(picture));

const times = [];
for (let run = 0; run < Number(runs); ++run) {
  const start = performance.now();
  const engine = await createQuilto({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((made) => receive(made));
      return {};
    },
  });
  const result = engine.picture({
    picture: bytes,
    fileName: basename(picture),
    palette: 'palettes/hama.txt',
    options: { pegboard: { type: 'square', size: 29 } },
  }, null);
  if (result.failed) throw new Error(result.failed);
  times.push((performance.now() - start) / 1000);
}
console.log(times[0].toFixed(3), Math.min(...times).toFixed(3));
