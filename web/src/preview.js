// The preview: the engine's image drawn pixel for pixel on a canvas, zoomed
// by CSS and panned by scrolling its viewport, with the board grid and the
// keyboard cursor on an overlay. Clicks and Enter report image pixels.

const ZOOMS = [0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4, 6, 8];

export class Preview {
  constructor(document, { onPick }) {
    this.viewport = document.getElementById('viewport');
    this.canvas = document.getElementById('preview-canvas');
    this.overlay = document.getElementById('grid-canvas');
    this.empty = document.getElementById('empty-note');
    this.zoomLevel = document.getElementById('zoom-level');
    this.gridBox = document.getElementById('grid');
    this.onPick = onPick;
    this.zoom = 1;
    this.tool = 'pan';
    this.layout = null;
    this.cursor = null;
    document.getElementById('zoom-in').addEventListener('click', () => this.step(1));
    document.getElementById('zoom-out').addEventListener('click', () => this.step(-1));
    document.getElementById('zoom-fit').addEventListener('click', () => this.fit());
    this.gridBox.addEventListener('change', () => this.drawOverlay());
    this.viewport.addEventListener('wheel', (event) => this.wheel(event), { passive: false });
    this.canvas.addEventListener('keydown', (event) => this.key(event));
    this.watchPointer();
    this.setTool('pan');
  }

  // layout: {type, columns, rows, seams: pegs between board seams | null}, for the grid.
  async show(png, layout) {
    const bitmap = await createImageBitmap(new Blob([png], { type: 'image/png' }), {
      premultiplyAlpha: 'none', colorSpaceConversion: 'none',
    });
    const first = this.canvas.width === 0;
    for (const canvas of [this.canvas, this.overlay]) {
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
    }
    const context = this.canvas.getContext('2d');
    context.clearRect(0, 0, bitmap.width, bitmap.height);
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    this.layout = layout;
    this.empty.hidden = true;
    if (first) this.fit();
    else this.applyZoom();
  }

  clear() {
    for (const canvas of [this.canvas, this.overlay]) canvas.width = canvas.height = 0;
    this.empty.hidden = false;
    this.layout = null;
  }

  setTool(tool) {
    this.tool = tool;
    this.viewport.classList.toggle('pan', tool === 'pan');
    this.viewport.classList.toggle('paint', tool === 'paint');
    if (tool !== 'paint') this.cursor = null;
    this.drawOverlay();
  }

  step(direction) {
    const index = ZOOMS.findIndex((zoom) => zoom >= this.zoom - 1e-9);
    const next = ZOOMS[Math.max(0, Math.min(ZOOMS.length - 1, (index < 0 ? ZOOMS.length : index) + direction))];
    this.setZoom(next);
  }

  fit() {
    if (!this.canvas.width) return;
    const width = this.viewport.clientWidth - 8, height = this.viewport.clientHeight - 8;
    this.setZoom(Math.max(0.1, Math.min(8, width / this.canvas.width, height / this.canvas.height)));
  }

  // Zooms about the viewport's centre, so the part looked at stays in view.
  setZoom(zoom) {
    const viewport = this.viewport;
    const cx = (viewport.scrollLeft + viewport.clientWidth / 2) / this.zoom;
    const cy = (viewport.scrollTop + viewport.clientHeight / 2) / this.zoom;
    this.zoom = zoom;
    this.applyZoom();
    viewport.scrollLeft = cx * zoom - viewport.clientWidth / 2;
    viewport.scrollTop = cy * zoom - viewport.clientHeight / 2;
  }

  applyZoom() {
    const width = `${Math.round(this.canvas.width * this.zoom)}px`;
    const height = `${Math.round(this.canvas.height * this.zoom)}px`;
    for (const canvas of [this.canvas, this.overlay]) {
      canvas.style.width = width;
      canvas.style.height = height;
    }
    this.zoomLevel.value = `${Math.round(this.zoom * 100)} %`;
    this.drawOverlay();
  }

  wheel(event) {
    if (!event.ctrlKey || !this.canvas.width) return;
    event.preventDefault();
    this.step(event.deltaY < 0 ? 1 : -1);
  }

  watchPointer() {
    let drag = null;
    this.canvas.addEventListener('pointerdown', (event) => {
      if (this.tool === 'paint') {
        this.onPick(this.imagePoint(event));
        return;
      }
      drag = { x: event.clientX, y: event.clientY, left: this.viewport.scrollLeft, top: this.viewport.scrollTop };
      this.canvas.setPointerCapture(event.pointerId);
    });
    this.canvas.addEventListener('pointermove', (event) => {
      if (!drag) return;
      this.viewport.scrollLeft = drag.left - (event.clientX - drag.x);
      this.viewport.scrollTop = drag.top - (event.clientY - drag.y);
    });
    const end = () => (drag = null);
    this.canvas.addEventListener('pointerup', end);
    this.canvas.addEventListener('pointercancel', end);
  }

  imagePoint(event) {
    const rect = this.canvas.getBoundingClientRect();
    return {
      x: Math.floor(((event.clientX - rect.left) * this.canvas.width) / rect.width),
      y: Math.floor(((event.clientY - rect.top) * this.canvas.height) / rect.height),
    };
  }

  // With the paint tool the arrows move a cursor bead by bead and Enter paints.
  key(event) {
    if (this.tool !== 'paint' || !this.layout) return;
    const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    const { columns, rows } = this.layout;
    if (moves[event.key]) {
      event.preventDefault();
      const [dx, dy] = moves[event.key];
      const cursor = this.cursor ?? { column: Math.floor(columns / 2), row: Math.floor(rows / 2) };
      this.cursor = {
        column: Math.max(0, Math.min(columns - 1, cursor.column + dx)),
        row: Math.max(0, Math.min(rows - 1, cursor.row + dy)),
      };
      this.drawOverlay();
    } else if ((event.key === 'Enter' || event.key === ' ') && this.cursor) {
      event.preventDefault();
      this.onPick(this.cursorPoint());
    }
  }

  cursorPoint() {
    const { columns, rows } = this.layout;
    return {
      x: Math.floor(((this.cursor.column + 0.5) * this.canvas.width) / columns),
      y: Math.floor(((this.cursor.row + 0.5) * this.canvas.height) / rows),
    };
  }

  // Drawn at the image's own size, so the lines zoom with the beads.
  drawOverlay() {
    const { overlay, layout } = this;
    if (!overlay.width) return;
    const context = overlay.getContext('2d');
    context.clearRect(0, 0, overlay.width, overlay.height);
    if (!layout) return;
    const across = overlay.width / layout.columns, down = overlay.height / layout.rows;
    if (this.gridBox.checked && layout.type === 'square') {
      const line = Math.max(1, Math.round(across / 8));
      lines(context, layout.columns, layout.rows, across, down, 10, line, 'rgb(255 255 255 / 55%)');
      if (layout.seams) lines(context, layout.columns, layout.rows, across, down, layout.seams, line * 2, 'rgb(20 20 30 / 85%)');
    }
    if (this.cursor) {
      const point = this.cursorPoint();
      context.lineWidth = Math.max(2, across / 6);
      context.strokeStyle = '#b35c00';
      context.beginPath();
      context.arc(point.x, point.y, across * 0.6, 0, 2 * Math.PI);
      context.stroke();
    }
  }
}

function lines(context, columns, rows, across, down, every, width, colour) {
  context.fillStyle = colour;
  for (let column = every; column < columns; column += every) {
    context.fillRect(Math.round(column * across - width / 2), 0, width, rows * down);
  }
  for (let row = every; row < rows; row += every) {
    context.fillRect(0, Math.round(row * down - width / 2), columns * across, width);
  }
}
