// Undo and redo over whole pattern texts: a pattern is small beside the
// pictures it comes from, and the engine's edits return it whole.

export class History {
  constructor() {
    this.reset(null);
  }

  reset(pattern) {
    this.past = [];
    this.future = [];
    this.current = pattern;
  }

  push(pattern) {
    if (pattern === this.current) return;
    this.past.push(this.current);
    this.future = [];
    this.current = pattern;
  }

  undo() {
    if (!this.canUndo()) return null;
    this.future.push(this.current);
    this.current = this.past.pop();
    return this.current;
  }

  redo() {
    if (!this.canRedo()) return null;
    this.past.push(this.current);
    this.current = this.future.pop();
    return this.current;
  }

  canUndo() {
    return this.past.length > 0;
  }

  canRedo() {
    return this.future.length > 0;
  }
}
