// What the page is doing, for people (the live regions) and for scripts that
// drive it (data-state on the body: loading, empty, working, ready, failed).

const STAGES = {
  decoding: 'Reading the picture',
  matching: 'Matching bead colours',
  pages: 'Laying out the guide',
  drawing: 'Drawing',
};

export class Status {
  constructor(document) {
    this.body = document.body;
    this.status = document.getElementById('status');
    this.error = document.getElementById('error');
    this.progress = document.getElementById('progress');
  }

  working(text) {
    this.body.dataset.state = 'working';
    this.error.textContent = '';
    this.say(text);
  }

  stage(stage, fraction) {
    this.progress.hidden = false;
    this.progress.value = Math.max(0, Math.min(1, fraction));
    const text = STAGES[stage];
    if (text && this.status.textContent !== `${text}…`) this.say(`${text}…`);
  }

  done(state, text) {
    this.progress.hidden = true;
    this.body.dataset.state = state;
    this.say(text);
  }

  failed(message) {
    this.progress.hidden = true;
    this.body.dataset.state = 'failed';
    this.say('');
    // Cleared first so that the same message twice is announced twice.
    this.error.textContent = '';
    this.error.textContent = message;
  }

  say(text) {
    this.status.textContent = text;
  }
}
