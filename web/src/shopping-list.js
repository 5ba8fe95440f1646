// The beads to buy: one row a colour, most used first, with the count per
// board on request. A colour's button starts replacing it.

import { swatch } from './owned-colours.js';

export class ShoppingList {
  constructor(document, { onReplace }) {
    this.document = document;
    this.table = document.getElementById('shopping-list');
    this.caption = document.getElementById('list-caption');
    this.perBoard = document.getElementById('per-board');
    this.onReplace = onReplace;
    this.counts = null;
    this.perBoard.addEventListener('change', () => this.render());
    this.table.tBodies[0].addEventListener('click', (event) => {
      const button = event.target.closest('button');
      if (button) this.onReplace(button.dataset.symbol);
    });
  }

  show(counts, title) {
    this.counts = counts;
    this.title = title;
    this.render();
  }

  clear() {
    this.counts = null;
    this.render();
  }

  render() {
    const { document, table } = this;
    const head = table.tHead, body = table.tBodies[0];
    if (!this.counts) {
      this.caption.textContent = 'No pattern yet.';
      head.replaceChildren();
      body.replaceChildren();
      table.tFoot?.remove();
      return;
    }
    const colors = [...this.counts.colors].sort((a, b) => b.total - a.total);
    const boards = this.perBoard.checked ? this.counts.boards : [];
    const total = colors.reduce((sum, color) => sum + color.total, 0);
    this.caption.textContent = `${total} beads in ${colors.length} colours${this.title ? `, ${this.title}` : ''}`;
    head.replaceChildren(row(document, 'th', ['Colour', 'Name', ...boards.map((board) => board.label), 'Count']));
    body.replaceChildren(...colors.map((color) => this.colorRow(color, boards)));
    const foot = table.tFoot ?? table.createTFoot();
    const sums = boards.map((_, index) => colors.reduce((sum, color) => sum + (color.perBoard?.[index] ?? 0), 0));
    foot.replaceChildren(row(document, 'td', ['Total', '', ...sums, total]));
  }

  colorRow(color, boards) {
    const { document } = this;
    const tr = row(document, 'td', ['', nameOf(color), ...boards.map((_, i) => color.perBoard?.[i] ?? 0), color.total]);
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.symbol = color.symbol;
    button.setAttribute('aria-label', `Replace ${color.code || color.symbol} ${color.name} everywhere`.trim());
    button.append(swatch(document, color.rgb), color.code || color.symbol);
    tr.firstChild.append(button);
    return tr;
  }
}

function nameOf(color) {
  return color.finish && color.finish !== 'solid' ? `${color.name} (${color.finish})` : color.name;
}

function row(document, cell, values) {
  const tr = document.createElement('tr');
  values.forEach((value, index) => {
    const element = document.createElement(cell);
    element.textContent = String(value);
    if (index >= 2) element.className = 'count';
    if (cell === 'th') element.scope = 'col';
    tr.append(element);
  });
  return tr;
}
