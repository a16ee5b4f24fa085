// SPDX-License-Identifier: MIT
'use strict';
// Replays in the page: the replays the program keeps beside SCORES.DAT are
// kept in the browser's storage with it (store.js) and offered as downloads
// after a game that placed; a replay dropped on the page, chosen with its
// button in the settings or given by its address (?replay=URL, same-origin
// or CORS-allowed, at most the size of an input script) is watched
// (--replay) or checked (--verify, its line in the console panel).  The
// program starts as soon as it has loaded, so a replay chosen on the page
// starts it again with the replay (handed to the next start in the tab's
// session storage).  page.js calls the hooks of `ZubiReplay`.

const ZubiReplay = window.ZubiReplay = (() => {
  const KEPT = ['best-1.replay', 'best-2.replay', 'best-3.replay', 'best-4.replay', 'best-5.replay'];
  const MAX_BYTES = 64 << 20;  // the largest input script the program reads
  const WATCHED = '/tmp/watched.replay';
  const HANDED = 'zubi-replay';  // sessionStorage: the replay chosen, for the next start
  const $ = (id) => document.getElementById(id);
  let text = null;     // the replay chosen, as text
  let verify = false;  // check it instead of watching
  let before = {};     // the kept replays at the start, by name
  let loading = Promise.resolve();  // the replay of the address, while it comes

  function chosen(t, name, asVerify) {
    if (t.length > MAX_BYTES) {
      $('replay-status').textContent = `${name} is larger than 64 MiB.`;
      return;
    }
    text = t;
    verify = asVerify;
    $('replay-status').textContent = `${asVerify ? 'Verifying' : 'Watching'}: ${name}.`;
  }

  // A replay chosen on the page: the program starts again with it.
  function handOver(t, name, asVerify) {
    if (t.length > MAX_BYTES) { chosen(t, name, asVerify); return; }
    try {
      sessionStorage.setItem(HANDED, JSON.stringify({ text: t, name, verify: asVerify }));
    } catch (e) {
      $('replay-status').textContent = `${name} is too large for this browser to hand to the next start; give it by its address (?replay=URL).`;
      return;
    }
    restart();  // page.js
  }

  async function fetchReplay(url) {
    try {
      const r = await fetch(url, { mode: 'cors', credentials: 'same-origin' });
      if (!r.ok) throw new Error(`HTTP ${r.status}`);
      const length = Number(r.headers.get('Content-Length') || 0);
      if (length > MAX_BYTES) throw new Error('larger than 64 MiB');
      chosen(await r.text(), url, new URLSearchParams(location.search).get('verify') === '1');
    } catch (e) {
      $('replay-status').textContent = `The replay ${url} cannot be read: ${e.message}`;
    }
  }

  function readFile(file, asVerify) {
    if (file.size > MAX_BYTES) { chosen({ length: file.size }, file.name, asVerify); return; }
    file.text().then((t) => handOver(t, file.name, asVerify));
  }

  function download(name, bytes) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    a.download = name;
    a.textContent = `Download ${name}`;
    return a;
  }

  function setUp() {
    const params = new URLSearchParams(location.search);
    const handed = sessionStorage.getItem(HANDED);
    sessionStorage.removeItem(HANDED);
    if (handed) {
      const h = JSON.parse(handed);
      chosen(h.text, h.name, h.verify);
    } else if (params.has('replay')) {
      loading = fetchReplay(params.get('replay'));
    }
    for (const [id, asVerify] of [['replay-watch', false], ['replay-verify', true]]) {
      $(id).addEventListener('change', (e) => { if (e.target.files[0]) readFile(e.target.files[0], asVerify); });
    }
    document.addEventListener('dragover', (e) => e.preventDefault());
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      const f = e.dataTransfer && e.dataTransfer.files[0];
      if (f) readFile(f, false);
    });
  }

  return {
    keptFiles: KEPT,
    // Settled once the replay the address names is there (or cannot be).
    loaded() { return loading; },
    // More of the command line: the replay chosen.
    args() { return text === null ? [] : [verify ? `--verify=${WATCHED}` : `--replay=${WATCHED}`]; },
    // Before the start, in the program's directory: the replay chosen, and
    // what is kept, to tell a new one at the end.
    prepare(FS, gameDir) {
      if (text !== null) {
        try { FS.mkdir('/tmp'); } catch (e) { /* there */ }
        FS.writeFile(WATCHED, text);
      }
      before = {};
      for (const f of KEPT) {
        try { before[f] = FS.readFile(`${gameDir}/${f}`, { encoding: 'utf8' }); } catch (e) { /* none */ }
      }
    },
    // The kept replays in the program's directory, name -> bytes (null: none).
    kept(FS, gameDir) {
      const files = {};
      for (const f of KEPT) {
        try { files[f] = FS.readFile(`${gameDir}/${f}`); } catch (e) { files[f] = null; }
      }
      return files;
    },
    // After the end: every kept replay that is new is offered as a download.
    ended(FS, gameDir) {
      const links = $('replay-downloads');
      links.textContent = '';
      for (const f of KEPT) {
        let now = null;
        try { now = FS.readFile(`${gameDir}/${f}`, { encoding: 'utf8' }); } catch (e) { continue; }
        if (now !== before[f] && !Object.values(before).includes(now)) links.appendChild(download(f, now));
      }
    },
    setUp,
  };
})();
ZubiReplay.setUp();
