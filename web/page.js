// SPDX-License-Identifier: MIT
'use strict';
// The page of zubi: the settings that build the command line, the canvas,
// the console panel, the sound (an AudioWorklet for the chips,
// js-synthesizer or a Web MIDI output for the MIDI interface) and the
// storage of SCORES.DAT in IndexedDB.  The program (zubi.js, zubi.wasm)
// starts as soon as it has loaded, silent; the player's first key, click or
// tap turns the sound on.  It calls the functions of `Zubi`.  The touch
// controls, the keys the page keeps for itself and fullscreen are in
// controls.js.
//
// The address may give what the settings give: ?switches=/adlib /joy&
// machine=ega&midi=none&integer=1; and for unattended runs clock=virtual, input=SCRIPT
// (the text of an input script), snap=TICK:NAME.png (repeatable, the canvas
// at that tick is kept in Zubi.snaps), maxticks=N, cards=LIST and omit=FILE
// (a data file left out).  The player's own keys: web/bindings.js.

const params = new URLSearchParams(location.search);
const $ = (id) => document.getElementById(id);
const canvas = $('canvas');
// A canvas in memory: the picture is put whole each time, and tests read it.
const context2d = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
let image = null;
const consolePanel = $('console');

// Code page 437, bytes 0x80 to 0xFF.
const CP437_HIGH =
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
  'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

// DATA_FILES, the game's data files, comes from data_files.js (made by the
// build from data/files.list).
const GAME_DIR = '/zubi';
const SAVE_DIR = '/save';  // IndexedDB: only what the player keeps (SCORES.DAT, its replays)
const KEPT_FILES = ['SCORES.DAT', ...(window.ZubiReplay ? ZubiReplay.keptFiles : [])];  // replay.js: its replays
const SCORES_ERROR = /Runtime error \d+ at \w+ SCORES\.DAT/;
const RESET_DONE = 'zubi-scores-reset';  // sessionStorage: the reload after a reset

const Zubi = window.Zubi = {
  ready: false,        // the program is loaded
  running: false,
  args: null,          // the command line it was started with
  offlineReady: false, // the page's files are kept for offline play
  exitCode: null,
  saved: false,        // SCORES.DAT is in IndexedDB after the end
  saving: null,        // the promise of that save
  snaps: {},           // NAME -> {tick, width, height, data}
  firstPictureMs: null,
  titleMs: null,       // since the page began to load
  audioStats: { peak: 0, rms: 0, frames: 0, underruns: 0 },
  consoleText: '',
  midiMessages: 0,     // MIDI messages the program sent
  midiLastMs: 0,       // the emulated time of the last one

  // ---- the program's waits (web/library.js)
  wakeUp: null,
  timer: 0,
  wait(ms, wakeUp) {
    this.wakeUp = wakeUp;
    if (ms <= 0) channel.port2.postMessage(0);
    else this.timer = setTimeout(() => this.resume(), ms);
  },
  resume() {
    const wakeUp = this.wakeUp;
    if (!wakeUp) return;
    this.wakeUp = null;
    clearTimeout(this.timer);
    wakeUp();
  },
  // An input event came: the program goes on at once (from a task of its
  // own, never from inside the event's call into the program).
  wake() { if (this.wakeUp) channel.port2.postMessage(0); },
  takesKeys() {
    const a = document.activeElement;
    return this.running && !(a && /^(INPUT|SELECT|TEXTAREA|BUTTON|SUMMARY)$/.test(a.tagName));
  },
  // The game is paused (the page hidden, or the Pause key): the page says so.
  showPaused(paused) {
    $('paused').textContent = document.hidden ? 'Paused while the page is hidden' : 'Paused: a key goes on';
    $('paused').hidden = !paused;
    // The synthesiser's held notes and the worklet's reserve wait too.
    if (audioContext) (paused ? audioContext.suspend() : audioContext.resume()).catch(() => {});
  },

  // ---- the picture
  present(rgba, width, height, graphics) {
    if (canvas.width !== width || canvas.height !== height || !image) {
      canvas.width = width;
      canvas.height = height;
      image = context2d.createImageData(width, height);
      layout();
    }
    image.data.set(rgba);
    context2d.putImageData(image, 0, 0);
    if (this.firstPictureMs === null) this.firstPictureMs = performance.now();
    // The first picture of the picture mode that is not all black: the title.
    if (graphics && this.titleMs === null && rgba.some((v, i) => (i & 3) !== 3 && v !== 0)) {
      this.titleMs = performance.now();
    }
  },
  snap(name, tick) {
    const image = context2d.getImageData(0, 0, canvas.width, canvas.height);
    this.snaps[name] = { tick, width: image.width, height: image.height, data: image.data };
  },
  // The RGB bytes of a kept snapshot, base64 (for tests).
  snapRgb(name) {
    const s = this.snaps[name];
    if (!s) return null;
    const rgb = new Uint8Array(s.width * s.height * 3);
    for (let i = 0, j = 0; i < s.data.length; i += 4) {
      rgb[j++] = s.data[i]; rgb[j++] = s.data[i + 1]; rgb[j++] = s.data[i + 2];
    }
    let text = '';
    for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    return { tick: s.tick, width: s.width, height: s.height, rgb: btoa(text) };
  },

  // ---- the console: the program's bytes in code page 437, lines end in CR LF
  // consoleText keeps every character but CR; the panel shows what a DOS
  // screen would (a backspace takes back the character before it).
  console(bytes) {
    let text = '';
    for (const b of bytes) {
      if (b === 13) continue;
      text += b >= 0x80 ? CP437_HIGH[b - 0x80] : String.fromCharCode(b);
    }
    this.print(text);
  },
  print(text) {
    this.consoleText += text;
    let shown = consolePanel.textContent;
    for (const c of text) {
      if (c !== '\b') shown += c;
      else if (shown !== '' && !shown.endsWith('\n')) shown = shown.slice(0, -1);
    }
    consolePanel.textContent = shown;
    consolePanel.scrollTop = consolePanel.scrollHeight;
  },

  // ---- the sound
  hasAudio() { return chipNode !== null && audioContext.state === 'running'; },
  audio(samples) {
    if (!this.hasAudio()) return;  // no sound yet, or none in this browser
    const f = new Float32Array(samples.length);
    for (let i = 0; i < samples.length; ++i) f[i] = samples[i] / 32768;
    chipNode.port.postMessage(f, [f.buffer]);
  },
  // The peak of the synthesiser's last 2,048 frames.
  synthPeak() {
    if (!synthMeter) return 0;
    const frames = new Float32Array(synthMeter.fftSize);
    synthMeter.getFloatTimeDomainData(frames);
    return frames.reduce((peak, v) => Math.max(peak, Math.abs(v)), 0);
  },
  // A whole MIDI message (bytes), at timeMs of emulated time: played as it
  // comes, as the program's time follows the page's.
  midi(bytes, timeMs, standIn = -1) {
    this.midiMessages++;
    this.midiLastMs = timeMs;
    sendMidi(bytes, standIn);
  },
  midiNotesUnheard: 0,  // notes that came before the synthesiser was ready
  padSeen: false,      // the browser has offered a gamepad
  synthReadyMs: null,  // when the MIDI synthesiser was ready, since the page began to load

  // ---- the scores: a game's entry is in the program's table
  keepScores(table) { ScoreStore.keep(table); },

  // ---- the end
  ended(code) {
    this.running = false;
    this.exitCode = code;
    status(PageBindings.refused(this.consoleText) ||
      `${wasReset ? 'The high scores were reset. ' : ''}The program has ended (exit code ${code}).`);
    // A stored table the program cannot read stops every start: the way
    // back is offered with the error.
    if (code !== 0 && SCORES_ERROR.test(this.consoleText)) $('scores-trouble').hidden = false;
    if (window.ZubiReplay) ZubiReplay.ended(Module.FS, GAME_DIR);
    this.saving = saveKept().then(() => {
      this.saved = true;
      $('again').hidden = false;
    });
  },
};

// The program asks for gamepads once the browser has offered one.
window.addEventListener('gamepadconnected', () => { Zubi.padSeen = true; Zubi.wake(); });

const channel = new MessageChannel();
channel.port1.onmessage = () => Zubi.resume();

function status(text) { $('status').textContent = text; }

// ---- the canvas at 4:3: the picture's width, three quarters of it high,
// fitted to the screen area; or with whole-number scaling every pixel of
// the canvas a whole number of the screen's pixels across and down, the
// multiples that come nearest to 4:3 and fill the most of the area
function layout() {
  const box = $('screen');
  const bw = box.clientWidth, bh = box.clientHeight;
  const lw = canvas.width, lh = canvas.width * 3 / 4;
  const k = Math.min(bw / lw, bh / lh);
  let w = lw * k, h = lh * k;
  if ($('integer').checked) {
    const dpr = window.devicePixelRatio || 1;
    let best = null;
    for (let kx = 1; canvas.width * kx / dpr <= bw; ++kx) {
      for (let ky = 1; canvas.height * ky / dpr <= bh; ++ky) {
        const cw = canvas.width * kx / dpr, ch = canvas.height * ky / dpr;
        const off = Math.abs(Math.log(ch / cw / 0.75));
        if (!best || off < best.off - 1e-9 || (Math.abs(off - best.off) < 1e-9 && cw * ch > best.w * best.h)) {
          best = { off, w: cw, h: ch };
        }
      }
    }
    if (best) ({ w, h } = best);
  } else {
    w = Math.floor(w);
    h = Math.floor(h);
  }
  canvas.style.width = `${w}px`;
  canvas.style.height = `${h}px`;
}
window.addEventListener('resize', layout);
document.addEventListener('fullscreenchange', layout);

// ---- the form, from the address first: the sound switch and /joy have
// fields of their own, the other switches stay as they are written
const SOUND_SWITCHES = Array.from($('sound').options, (o) => o.value).filter((v) => v !== '');
function showSwitches(text) {
  const rest = [];
  for (const s of text.split(/\s+/).filter((w) => w !== '')) {
    const lower = s.toLowerCase();
    if (SOUND_SWITCHES.includes(lower) && !$('sound').value) $('sound').value = lower;
    else if (lower === '/joy') $('joy').checked = true;
    else rest.push(s);
  }
  $('switches').value = rest.join(' ');
}
function switches() {
  return [$('sound').value, $('joy').checked ? '/joy' : '', ...$('switches').value.split(/\s+/)]
    .filter((s) => s !== '');
}
showSwitches(params.get('switches') || '');
for (const id of ['machine', 'midi']) if (params.has(id)) $(id).value = params.get(id);
$('integer').checked = params.get('integer') === '1';
$('bind').value = PageBindings.fromAddress(params);

// A changed setting starts the program again with it (the page is loaded
// again with the new address); the scaling only changes the picture.
function restart() {
  rememberChoices();
  location.reload();
}
for (const id of ['sound', 'joy', 'switches', 'machine', 'bind']) $(id).addEventListener('change', restart);
// A Web MIDI output, or the synthesiser again, is taken at once (a device
// found with the player's leave would not be there after a reload); "none"
// and back are the program's --midi and start it again.
$('midi').addEventListener('change', () => {
  const started = Zubi.args || [];
  if ($('midi').value === 'none' || started.includes('--midi=none')) { restart(); return; }
  midiOutput = midiPorts.get($('midi').value) || null;
  rememberChoices();
});
$('setup').addEventListener('submit', (e) => { e.preventDefault(); restart(); });
// Enter in a text field of the settings starts again with it (a form of
// more than one such field is not sent by Enter).
for (const id of ['switches', 'bind']) {
  $(id).addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); restart(); } });
}
$('integer').addEventListener('change', () => { rememberChoices(); layout(); });

function commandLine() {
  const args = [`--machine=${$('machine').value}`];
  if (params.get('clock') === 'virtual') args.push('--clock=virtual');
  if (params.has('cards')) args.push(`--cards=${params.get('cards')}`);
  if (params.has('maxticks')) args.push(`--max-ticks=${params.get('maxticks')}`);
  for (const s of params.getAll('snap')) args.push(`--snap=${s}`);
  if (params.has('input')) args.push('--input=/tmp/input.txt');
  if ($('midi').value === 'none') args.push('--midi=none');
  if (window.ZubiReplay) args.push(...ZubiReplay.args());
  return args.concat(PageBindings.args($('bind').value), switches());
}

// The address that starts the same run again (a reload plays again).
function rememberChoices() {
  const p = new URLSearchParams(location.search);
  p.set('switches', switches().join(' '));
  p.set('machine', $('machine').value);
  // A Web MIDI device is found again only with the player's leave.
  p.set('midi', $('midi').value.startsWith('port:') ? 'synth' : $('midi').value);
  p.set('integer', $('integer').checked ? '1' : '0');
  PageBindings.remember(p, $('bind').value);
  history.replaceState(null, '', `?${p}`);
}

// ---- storage: the data files come with the page; SCORES.DAT is kept in
// IndexedDB and put beside them before the program starts
function syncSave(populate) {
  return new Promise((resolve) => Module.FS.syncfs(populate, (err) => {
    if (err) Zubi.print(`zubi: the browser's storage failed: ${err}\n`);
    resolve();
  }));
}

async function prepareFiles() {
  const FS = Module.FS;
  FS.mkdir(GAME_DIR);
  FS.mkdir(SAVE_DIR);
  FS.mount(FS.filesystems.IDBFS, {}, SAVE_DIR);
  await syncSave(true);
  const omit = params.getAll('omit').map((s) => s.toUpperCase());
  for (const f of DATA_FILES) if (!omit.includes(f)) FS.writeFile(`${GAME_DIR}/${f}`, FS.readFile(`/data/${f}`));
  for (const f of KEPT_FILES) {
    try { FS.writeFile(`${GAME_DIR}/${f}`, FS.readFile(`${SAVE_DIR}/${f}`)); } catch (e) { /* none kept yet */ }
  }
  keptAtStart = readKept();
  ScoreStore.loaded(keptAtStart);
  if (params.has('input')) {
    try { FS.mkdir('/tmp'); } catch (e) { /* there */ }
    FS.writeFile('/tmp/input.txt', params.get('input'));
  }
  if (window.ZubiReplay) ZubiReplay.prepare(FS, GAME_DIR);
  FS.chdir(GAME_DIR);
}

// The table as the program's directory holds it (null: none).
function readKept() {
  try { return Module.FS.readFile(`${GAME_DIR}/SCORES.DAT`); } catch (e) { return null; }
}
let keptAtStart = null;

// The table the program wrote at its end, merged into the stored one
// (web/store.js); a table it did not rewrite is stored already.
async function saveKept() {
  const now = readKept();
  const same = (a, b) => a && b && a.length === b.length && a.every((v, i) => v === b[i]);
  if (!now || now.length < 49 || same(now, keptAtStart)) return;
  await ScoreStore.keep(now.slice(0, 49));
  // The replays the program keeps with its entries (replay.js), beside it.
  if (window.ZubiReplay) await ScoreStore.keepBeside(now.slice(0, 49), ZubiReplay.kept(Module.FS, GAME_DIR));
}

// Resetting the high scores: the stored table goes (the program starts the
// next time with its built-in one), and the page starts again.
async function resetScores() {
  $('reset-scores').disabled = true;
  if (Zubi.saving) await Zubi.saving;
  await ScoreStore.reset();
  sessionStorage.setItem(RESET_DONE, '1');
  rememberChoices();
  location.reload();
}
$('reset-scores').addEventListener('click', resetScores);
const wasReset = sessionStorage.getItem(RESET_DONE) === '1';
sessionStorage.removeItem(RESET_DONE);
if (wasReset) status('The high scores were reset.');

// ---- sound: one AudioContext at the mixer's rate, made at the player's
// first gesture.  Nothing waits for it: the game plays silently until it
// runs, and where it cannot run the sound line says why.
const AUDIO_RATE = 48000;
let audioContext = null;
let chipNode = null;
// How long the browser may take to start its sound output.
const AUDIO_PATIENCE_MS = 3000;

function soundLine(text) {
  $('sound-line').textContent = text;
  $('sound-line').hidden = text === '';
}

// Why this page can have no sound at all, or ''.
function noSoundHere() {
  if (!window.isSecureContext) {
    return 'No sound: sound needs https (or this computer\'s own address, such as 127.0.0.1).';
  }
  if (!window.AudioContext || !window.AudioWorkletNode) return 'No sound: this browser has no Web Audio worklets.';
  return '';
}

function enableSound() {
  if (audioContext || noSoundHere()) return;
  try {
    audioContext = new AudioContext({ sampleRate: AUDIO_RATE, latencyHint: 'interactive' });
  } catch (e) {
    soundLine(`No sound: the browser gave no sound output (${e.message}).`);
    return;
  }
  const shown = () => { if (Zubi.hasAudio()) soundLine(''); };
  audioContext.onstatechange = shown;
  audioContext.resume().then(shown, () => {});
  audioContext.audioWorklet.addModule('worklet.js').then(() => {
    chipNode = new AudioWorkletNode(audioContext, 'zubi-chips', { numberOfInputs: 0, outputChannelCount: [2] });
    chipNode.port.onmessage = (e) => { Zubi.audioStats = e.data; };
    chipNode.connect(audioContext.destination);
    shown();
  }, (e) => soundLine(`No sound: the page's sound worklet did not load (${e.message}).`));
}

// After a gesture the browser starts its sound output, or the line says so.
let patience = 0;
function awaitSound() {
  if (patience || !audioContext) return;
  patience = setTimeout(() => {
    if (audioContext.state !== 'running') {
      soundLine('No sound: the browser did not start its sound output (is there a sound device?). The game plays on silently.');
    }
  }, AUDIO_PATIENCE_MS);
}

// The first key, click or tap anywhere: the sound comes on, and the key or
// tap goes on to the program as any other does.
// (A context made without the browser's leave is asked again at the next.)
function firstGesture() {
  if (!audioContext) enableSound();
  else if (audioContext.state === 'suspended') audioContext.resume().catch(() => {});
  awaitSound();
  if (audioContext === null || Zubi.hasAudio()) {
    for (const type of ['keydown', 'pointerdown', 'touchstart']) window.removeEventListener(type, firstGesture, true);
  }
}
for (const type of ['keydown', 'pointerdown', 'touchstart']) {
  window.addEventListener(type, firstGesture, { capture: true, passive: true });
}
soundLine(noSoundHere() || 'Sound comes on with your first key, click or tap.');

// ---- MIDI: whole messages (the program cuts the interface's byte stream),
// to the synthesiser, loaded at the first message, or to a Web MIDI output
let midiOutput = null;
let synth = null;
let synthLoading = null;
let synthMeter = null;  // the synthesiser's level, for tests
const synthQueue = [];

// What the General MIDI synthesiser plays for a message (standIn: see
// web_page.h): an MT-32's program becomes the one that stands in for it, and
// its channel bends 12 semitones as an MT-32's does; what only an MT-32
// takes is skipped.
function forSynth(bytes, standIn) {
  if (standIn === -2) return [];
  if (standIn < 0) return [bytes];
  const cc = 0xB0 | (bytes[0] & 0x0F);
  return [[bytes[0], standIn], [cc, 101, 0], [cc, 100, 0], [cc, 6, 12], [cc, 38, 0]];
}

// Until the synthesiser is ready, what sets up its channels waits for it;
// notes do not (they would all sound at once, late).  The soundfont is
// fetched at the first message, while the title shows.
function sendMidi(bytes, standIn) {
  if (midiOutput) { midiOutput.send(bytes); return; }
  if ($('midi').value !== 'synth') return;
  fetchSynth();
  // The synthesiser is made ready in a context that waits for the player's
  // gesture, so that it plays from the first note after it.
  if (!audioContext) enableSound();
  for (const m of forSynth(bytes, standIn)) {
    if (synth) playOnSynth(m);
    else if ((m[0] & 0xF0) === 0x90 && m[2] > 0) Zubi.midiNotesUnheard++;
    else if ((m[0] & 0xE0) !== 0x80) synthQueue.push(m);
  }
  if (!synth && !synthLoading && audioContext) synthLoading = loadSynth();
}

// The synthesiser's files, fetched once and all at once: when the page
// loads if its switches name a MIDI device, else at the first MIDI message.
const SYNTH_FILES = ['synth/js-synthesizer.min.js', 'synth/libfluidsynth-2.4.6.js',
  'synth/js-synthesizer.worklet.min.js', 'synth/gm.sf2'];
let synthFiles = null;
function fetchSynth() {
  if (!synthFiles) {
    synthFiles = SYNTH_FILES.map((f) => fetch(f).then((r) => {
      if (!r.ok) throw new Error(`cannot load ${f}`);
      return r.arrayBuffer();
    }));
    for (const p of synthFiles) p.catch(() => { /* reported when the synthesiser loads */ });
  }
  return synthFiles;
}
const scriptUrl = (bytes) => URL.createObjectURL(new Blob([bytes], { type: 'text/javascript' }));
if ($('midi').value === 'synth' && switches().some((w) => /^\/(gm|mt32|midi)$/i.test(w))) fetchSynth();

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const s = document.createElement('script');
    s.src = src;
    s.onload = resolve;
    s.onerror = () => reject(new Error(`cannot load ${src}`));
    document.head.appendChild(s);
  });
}

async function loadSynth() {
  try {
    status('Loading the General MIDI synthesiser…');
    const [main, fluid, worklet, font] = fetchSynth();
    await loadScript(scriptUrl(await main));
    await audioContext.audioWorklet.addModule(scriptUrl(await fluid));
    await audioContext.audioWorklet.addModule(scriptUrl(await worklet));
    const s = new JSSynth.AudioWorkletNodeSynthesizer();
    s.init(audioContext.sampleRate);
    const node = s.createAudioNode(audioContext);
    node.connect(audioContext.destination);
    synthMeter = audioContext.createAnalyser();
    synthMeter.fftSize = 2048;
    node.connect(synthMeter);
    await s.loadSFont(await font);
    synth = s;
    Zubi.synthReadyMs = performance.now();
    status('Playing.');
    for (const m of synthQueue.splice(0)) playOnSynth(m);
  } catch (e) {
    Zubi.print(`zubi: the MIDI synthesiser did not load (${e.message})\n`);
  }
}

function playOnSynth(m) {
  const ch = m[0] & 0x0F;
  switch (m[0] & 0xF0) {
    case 0x80: synth.midiNoteOff(ch, m[1]); break;
    case 0x90: if (m[2] === 0) synth.midiNoteOff(ch, m[1]); else synth.midiNoteOn(ch, m[1], m[2]); break;
    case 0xA0: synth.midiKeyPressure(ch, m[1], m[2]); break;
    case 0xB0: synth.midiControl(ch, m[1], m[2]); break;
    case 0xC0: synth.midiProgramChange(ch, m[1]); break;
    case 0xD0: synth.midiChannelPressure(ch, m[1]); break;
    case 0xE0: synth.midiPitchBend(ch, m[1] | m[2] << 7); break;
    case 0xF0: if (m[0] === 0xF0) synth.midiSysEx(new Uint8Array(m.slice(1, -1))); break;
    default: break;
  }
}

// Web MIDI: the outputs are offered once the player allows it.
if (navigator.requestMIDIAccess) {
  $('find-midi').hidden = false;
  $('find-midi').addEventListener('click', async () => {
    try {
      const access = await navigator.requestMIDIAccess({ sysex: true });
      for (const out of access.outputs.values()) {
        const o = document.createElement('option');
        o.value = `port:${out.id}`;
        o.textContent = out.name;
        $('midi').appendChild(o);
        midiPorts.set(o.value, out);
      }
      status(access.outputs.size ? 'MIDI devices found.' : 'No MIDI device is connected.');
    } catch (e) {
      status(`No MIDI devices: ${e.message}`);
    }
  });
}
const midiPorts = new Map();

// ---- start: as soon as the program has loaded
async function start() {
  if (!Zubi.ready || Zubi.running || Zubi.exitCode !== null) return;
  midiOutput = midiPorts.get($('midi').value) || null;
  if (window.ZubiReplay) await ZubiReplay.loaded();
  Zubi.args = commandLine();
  await prepareFiles();
  Zubi.running = true;
  status(wasReset ? 'The high scores were reset. Playing.' : 'Playing.');
  canvas.focus();
  Module.callMain(Zubi.args);
}
// Play again: the page starts again, and with it the program.
$('again').addEventListener('click', restart);

window.addEventListener('pagehide', () => { if (!Zubi.running) return; saveKept(); });

// ---- the program
var Module = window.Module = {
  print: (text) => Zubi.print(`${text}\n`),
  printErr: (text) => Zubi.print(`${text}\n`),
  onAbort(what) {
    Zubi.running = false;
    status(`The program stopped: ${what}`);
  },
  onRuntimeInitialized() {
    Zubi.ready = true;
    start();
  },
};

// Offline play: the service worker keeps the page's files after one visit.
if ('serviceWorker' in navigator && window.isSecureContext) {
  navigator.serviceWorker.register('sw.js').then(() => navigator.serviceWorker.ready)
    .then(() => { Zubi.offlineReady = true; }, () => { /* played online only */ });
}
const program = document.createElement('script');
program.src = 'zubi.js';
document.body.appendChild(program);
