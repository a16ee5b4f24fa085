// SPDX-License-Identifier: MIT
'use strict';
// The page of zubi: the form that builds the command line, the canvas, the
// console panel, the sound (an AudioWorklet for the chips, js-synthesizer
// or a Web MIDI output for the MIDI interface) and the storage of
// SCORES.DAT in IndexedDB.  The program (zubi.js, zubi.wasm) calls the
// functions of `Zubi`.
//
// The address may give what the form gives: ?switches=/adlib /joy&
// machine=ega&midi=none&integer=1; and for unattended runs clock=virtual, input=SCRIPT
// (the text of an input script), snap=TICK:NAME.png (repeatable, the canvas
// at that tick is kept in Zubi.snaps), maxticks=N, cards=LIST, omit=FILE
// (a data file left out) and start=1 (start without the button).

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
const SAVE_DIR = '/save';  // IndexedDB: only what the player keeps (SCORES.DAT)
const KEPT_FILES = ['SCORES.DAT', ...(window.ZubiReplay ? ZubiReplay.keptFiles : [])];  // replay.js: its replays
const SCORES_ERROR = /Runtime error \d+ at \w+ SCORES\.DAT/;
const RESET_DONE = 'zubi-scores-reset';  // sessionStorage: the reload after a reset

const Zubi = window.Zubi = {
  ready: false,        // the program is loaded
  running: false,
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
    return this.running && !(a && /^(INPUT|SELECT|TEXTAREA|BUTTON)$/.test(a.tagName) && a.id !== 'start');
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
  hasAudio() { return chipNode !== null; },
  audio(samples) {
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
  midi(bytes, timeMs) {
    this.midiMessages++;
    this.midiLastMs = timeMs;
    sendMidi(bytes);
  },

  // ---- the end
  ended(code) {
    this.running = false;
    this.exitCode = code;
    status(`The program has ended (exit code ${code}).`);
    // A stored table the program cannot read stops every start: the way
    // back is offered with the error.
    if (code !== 0 && SCORES_ERROR.test(this.consoleText)) $('scores-trouble').hidden = false;
    if (window.ZubiReplay) ZubiReplay.ended(Module.FS, GAME_DIR);
    this.saving = saveKept().then(() => {
      this.saved = true;
      $('start').textContent = 'Play again';
      $('start').disabled = false;
    });
  },
};

const channel = new MessageChannel();
channel.port1.onmessage = () => Zubi.resume();

function status(text) { $('status').textContent = text; }

// ---- the canvas at 4:3: the picture's width, three quarters of it high,
// fitted to the screen area (or its largest whole multiple that fits)
function layout() {
  const box = $('screen');
  const lw = canvas.width, lh = canvas.width * 3 / 4;
  let k = Math.min(box.clientWidth / lw, box.clientHeight / lh);
  if ($('integer').checked && k >= 1) k = Math.floor(k);
  canvas.style.width = `${Math.round(lw * k)}px`;
  canvas.style.height = `${Math.round(lh * k)}px`;
}
window.addEventListener('resize', layout);
$('integer').addEventListener('change', layout);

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

function commandLine() {
  const args = [`--machine=${$('machine').value}`];
  if (params.get('clock') === 'virtual') args.push('--clock=virtual');
  if (params.has('cards')) args.push(`--cards=${params.get('cards')}`);
  if (params.has('maxticks')) args.push(`--max-ticks=${params.get('maxticks')}`);
  for (const s of params.getAll('snap')) args.push(`--snap=${s}`);
  if (params.has('input')) args.push('--input=/tmp/input.txt');
  if ($('midi').value === 'none') args.push('--midi=none');
  if (window.ZubiReplay) args.push(...ZubiReplay.args());
  return args.concat(switches());
}

// The address that starts the same run again (a reload plays again).
function rememberChoices() {
  const p = new URLSearchParams(location.search);
  p.set('switches', switches().join(' '));
  p.set('machine', $('machine').value);
  // A Web MIDI device is found again only with the player's leave.
  p.set('midi', $('midi').value.startsWith('port:') ? 'synth' : $('midi').value);
  p.set('integer', $('integer').checked ? '1' : '0');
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
  if (params.has('input')) {
    try { FS.mkdir('/tmp'); } catch (e) { /* there */ }
    FS.writeFile('/tmp/input.txt', params.get('input'));
  }
  if (window.ZubiReplay) ZubiReplay.prepare(FS, GAME_DIR);
  FS.chdir(GAME_DIR);
}

async function saveKept() {
  const FS = Module.FS;
  for (const f of KEPT_FILES) {
    try { FS.writeFile(`${SAVE_DIR}/${f}`, FS.readFile(`${GAME_DIR}/${f}`)); } catch (e) { /* not written */ }
  }
  await syncSave(false);
}

// Resetting the high scores: the stored table goes (the program starts the
// next time with its built-in one), and the page starts again.
async function resetScores() {
  $('reset-scores').disabled = true;
  if (Zubi.saving) await Zubi.saving;
  try { Module.FS.unlink(`${SAVE_DIR}/SCORES.DAT`); } catch (e) { /* none kept */ }
  await syncSave(false);
  sessionStorage.setItem(RESET_DONE, '1');
  rememberChoices();
  location.reload();
}
$('reset-scores').addEventListener('click', resetScores);
const wasReset = sessionStorage.getItem(RESET_DONE) === '1';
sessionStorage.removeItem(RESET_DONE);

// ---- sound: one AudioContext at the mixer's rate, made at the start gesture
const AUDIO_RATE = 48000;
let audioContext = null;
let chipNode = null;

async function startAudio() {
  try {
    audioContext = new AudioContext({ sampleRate: AUDIO_RATE, latencyHint: 'interactive' });
    await audioContext.audioWorklet.addModule('worklet.js');
    chipNode = new AudioWorkletNode(audioContext, 'zubi-chips', { numberOfInputs: 0, outputChannelCount: [2] });
    chipNode.port.onmessage = (e) => { Zubi.audioStats = e.data; };
    chipNode.connect(audioContext.destination);
    await audioContext.resume();
  } catch (e) {
    chipNode = null;
    Zubi.print(`zubi: no sound in this browser (${e.message})\n`);
  }
}

// ---- MIDI: whole messages (the program cuts the interface's byte stream),
// to the synthesiser, loaded at the first message, or to a Web MIDI output
let midiOutput = null;
let synth = null;
let synthLoading = null;
let synthMeter = null;  // the synthesiser's level, for tests
const synthQueue = [];

function sendMidi(bytes) {
  if (midiOutput) { midiOutput.send(bytes); return; }
  if ($('midi').value !== 'synth' || !audioContext) return;
  if (synth) { playOnSynth(bytes); return; }
  synthQueue.push(bytes);
  if (!synthLoading) synthLoading = loadSynth();
}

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
    await loadScript('synth/js-synthesizer.min.js');
    await audioContext.audioWorklet.addModule('synth/libfluidsynth-2.4.6.js');
    await audioContext.audioWorklet.addModule('synth/js-synthesizer.worklet.min.js');
    const s = new JSSynth.AudioWorkletNodeSynthesizer();
    s.init(audioContext.sampleRate);
    const node = s.createAudioNode(audioContext);
    node.connect(audioContext.destination);
    synthMeter = audioContext.createAnalyser();
    synthMeter.fftSize = 2048;
    node.connect(synthMeter);
    const font = await (await fetch('synth/gm.sf2')).arrayBuffer();
    await s.loadSFont(font);
    synth = s;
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

// ---- start
async function start(event) {
  if (event) event.preventDefault();
  if (Zubi.exitCode !== null) { rememberChoices(); location.reload(); return; }
  if (!Zubi.ready || Zubi.running) return;
  rememberChoices();
  for (const el of $('setup').elements) el.disabled = true;
  midiOutput = midiPorts.get($('midi').value) || null;
  if (window.ZubiReplay) await ZubiReplay.loaded();
  await startAudio();
  await prepareFiles();
  Zubi.running = true;
  status('Playing.');
  canvas.focus();
  Module.callMain(commandLine());
}
$('setup').addEventListener('submit', start);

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
    status(wasReset ? 'The high scores were reset. Ready: choose and press Start.' : 'Ready: choose and press Start.');
    if (params.get('start') === '1') start();
  },
};
$('start').disabled = false;
const program = document.createElement('script');
program.src = 'zubi.js';
document.body.appendChild(program);
