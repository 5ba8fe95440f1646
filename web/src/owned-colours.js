// "Colours I own": the range's beads to tick, remembered per range in this
// browser. When any is ticked, patterns use only those.

const KEY = 'quilto.owned.';

export class OwnedColours {
  constructor(document, storage, onChange) {
    this.document = document;
    this.storage = storage;
    this.onChange = onChange;
    this.list = document.getElementById('owned-list');
    this.summary = document.getElementById('owned-summary');
    this.palette = null;
    this.owned = new Set();
    this.list.addEventListener('change', (event) => {
      const box = event.target;
      if (box.checked) this.owned.add(box.value);
      else this.owned.delete(box.value);
      this.save();
    });
    document.getElementById('owned-all').addEventListener('click', () => this.setAll(true));
    document.getElementById('owned-none').addEventListener('click', () => this.setAll(false));
  }

  show(palette) {
    this.palette = palette;
    this.owned = new Set(this.load());
    const colors = palette?.colors ?? [];
    this.list.replaceChildren(...colors.map((color, index) => this.item(color, index)));
    this.updateSummary();
  }

  item(color, index) {
    const id = `owned-${index}`;
    const key = beadKey(color);
    const li = this.document.createElement('li');
    const box = Object.assign(this.document.createElement('input'), {
      type: 'checkbox', id, value: key, checked: this.owned.has(key),
    });
    const label = Object.assign(this.document.createElement('label'), { htmlFor: id });
    label.append(swatch(this.document, color.rgb), describe(color));
    li.append(box, label);
    return li;
  }

  setAll(checked) {
    for (const box of this.list.querySelectorAll('input')) box.checked = checked;
    this.owned = checked ? new Set((this.palette?.colors ?? []).map(beadKey)) : new Set();
    this.save();
  }

  // The beads to limit a pattern to: none means no limit.
  only() {
    return [...this.owned];
  }

  // One bead a line, as a shop's order form or another browser can take it.
  exportText() {
    const colors = (this.palette?.colors ?? []).filter((color) => this.owned.has(beadKey(color)));
    const title = this.palette?.title || this.palette?.name || '';
    return `${title}\n${colors.map(describe).join('\n')}\n`;
  }

  load() {
    try {
      const stored = JSON.parse(this.storage.getItem(KEY + this.palette?.name) ?? '[]');
      return Array.isArray(stored) ? stored.filter((item) => typeof item === 'string') : [];
    } catch {
      return [];
    }
  }

  save() {
    try {
      this.storage.setItem(KEY + this.palette?.name, JSON.stringify([...this.owned]));
    } catch {
      // Storage may be full or refused; the choice still holds for this visit.
    }
    this.updateSummary();
    this.onChange();
  }

  updateSummary() {
    const total = this.palette?.colors?.length ?? 0;
    this.summary.textContent = this.owned.size ? `(${this.owned.size} of ${total})` : '(all colours)';
  }
}

// Codes name beads across palettes; a palette without codes has its symbols.
export function beadKey(color) {
  return color.code || color.symbol;
}

export function describe(color) {
  return [color.code || color.symbol, color.name].filter(Boolean).join(' ');
}

export function swatch(document, [r, g, b]) {
  const span = document.createElement('span');
  span.className = 'swatch';
  span.style.background = `rgb(${r} ${g} ${b})`;
  return span;
}
