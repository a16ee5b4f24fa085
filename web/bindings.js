// SPDX-License-Identifier: MIT
'use strict';
// The player's own keys on the page.  The settings' field and the address
// (bind=up:I;down:K, or bind= more than once) give the program its --bind
// options, so that the page takes the bindings the window takes, read by
// the same code.  A binding the program refuses ends it, and its one line
// says why in the page's status.  Used by page.js.

const PageBindings = {
  // The bindings in a text: separated by semicolons or blanks.
  split(text) { return text.split(/[;\s]+/).filter((b) => b !== ''); },
  // As the address gives them, for the field.
  fromAddress(params) { return params.getAll('bind').flatMap((v) => this.split(v)).join(' '); },
  // The program's options for the field's text.
  args(text) { return this.split(text).map((b) => `--bind=${b}`); },
  // Into the address that starts the same run again: one bind=...;...
  remember(p, text) {
    p.delete('bind');
    const list = this.split(text);
    if (list.length) p.set('bind', list.join(';'));
  },
  // The line about a binding the program refused, or null.
  refused(consoleText) {
    const m = /^zubi: --bind: (.*)$/m.exec(consoleText);
    return m ? `Your keys: ${m[1]}. Change them in the settings.` : null;
  },
};
