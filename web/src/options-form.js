// The picture choices, read from the form into the engine's options. Every
// change is reported at once; a choice left at its default is sent as the
// default, so an engine without that option is not asked for it.

const DEFAULT_PALETTE = 'brands/hama-midi.txt';

export class OptionsForm {
  constructor(document, onChange) {
    this.document = document;
    this.form = document.getElementById('options');
    this.palette = document.getElementById('palette');
    this.finishes = document.getElementById('finishes');
    this.finishList = document.getElementById('finish-list');
    this.palettes = [];
    this.onChange = onChange;
    this.form.addEventListener('submit', (event) => event.preventDefault());
    this.form.addEventListener('change', (event) => this.changed(event.target));
    this.layoutFields();
  }

  setPalettes(palettes) {
    this.palettes = palettes;
    this.palette.replaceChildren(
      ...palettes.map((palette) => new Option(palette.title || palette.name, palette.name)),
    );
    const first = palettes.find((palette) => palette.name === DEFAULT_PALETTE) ?? palettes[0];
    if (first) this.palette.value = first.name;
    this.paletteFields();
  }

  selectedPalette() {
    return this.palettes.find((palette) => palette.name === this.palette.value) ?? null;
  }

  changed(target) {
    if (target === this.palette) this.paletteFields();
    if (target.name === 'layout' || target.id === 'board-type') this.layoutFields();
    if (target.type === 'number' && !target.checkValidity()) return;
    this.onChange(target === this.palette ? 'palette' : 'options');
  }

  // A range's own board size is the natural one to start from.
  paletteFields() {
    const palette = this.selectedPalette();
    const finishes = [...new Set((palette?.colors ?? []).map((color) => color.finish || 'solid'))];
    this.finishes.hidden = finishes.length < 2;
    this.finishList.replaceChildren(
      ...finishes.map((finish) => {
        const id = `finish-${finish}`;
        const box = Object.assign(this.document.createElement('input'), {
          type: 'checkbox', id, name: 'finish', value: finish, checked: finish === 'solid',
        });
        const label = Object.assign(this.document.createElement('label'), { htmlFor: id, textContent: finish });
        const item = this.document.createElement('span');
        item.className = 'check';
        item.append(box, label);
        return item;
      }),
    );
  }

  layoutFields() {
    const boards = this.form.elements.layout.value === 'boards';
    const type = this.form.elements.boardType.value;
    this.document.getElementById('pegs-fields').hidden = boards;
    this.document.getElementById('boards-fields').hidden = !boards;
    this.document.getElementById('board-height-field').hidden = type !== 'square';
    this.document.getElementById('board-width-label').textContent = type === 'square' ? 'Pegs across' : 'Size';
  }

  options() {
    const elements = this.form.elements;
    const boards = elements.layout.value === 'boards';
    const type = elements.boardType.value;
    const width = number(elements.width, 29);
    const height = number(elements.height, 29);
    let pegboard = null;
    if (!boards) {
      pegboard = type === 'square' && width !== height ? { type, width, height } : { type, size: width };
    }
    return {
      pegboard,
      boards: boards ? { columns: number(elements.columns, 1), rows: number(elements.rows, 1) } : null,
      sharp: elements.sharp.checked,
      perceptual: elements.perceptual.checked,
      dithering: elements.dithering.checked,
      maxColors: number(elements.maxColors, 0),
      only: [],
      exclude: [],
      finish: this.finish(),
      clean: elements.clean.checked,
      minCount: number(elements.minCount, 0),
    };
  }

  finish() {
    if (this.finishes.hidden) return null;
    const boxes = [...this.finishList.querySelectorAll('input')];
    const chosen = boxes.filter((box) => box.checked).map((box) => box.value);
    if (chosen.length === 1 && chosen[0] === 'solid') return null;
    return chosen.length === boxes.length ? 'all' : chosen;
  }

  // An opened pattern keeps its beads: only the range applies to it.
  enablePictureChoices(enabled) {
    for (const id of ['picture-choices', 'matching-choices']) this.document.getElementById(id).disabled = !enabled;
  }
}

function number(input, fallback) {
  const value = Number.parseInt(input.value, 10);
  return Number.isFinite(value) && input.checkValidity() ? value : fallback;
}
