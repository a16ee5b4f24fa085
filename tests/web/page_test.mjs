// SPDX-License-Identifier: MIT
// The page as a player meets it: the title at once, sound at the first
// gesture and never waited for, the settings, the keys a page leaves to
// the browser, the pause of a hidden tab, fullscreen, the scaling, the
// gamepad without /joy, and offline play.
import { assert, sleep } from './browser.mjs';
import { padButton, plugPad } from './input_test.mjs';

// The page's one line about the sound.
const soundLine = (t) => t.js(() => {
  const e = document.getElementById('sound-line');
  return e && !e.hidden ? e.textContent : '';
});

// Whether a point of the element is the element itself (nothing covers it).
const uncovered = (t, selector) => t.js((s) => {
  const e = document.querySelector(s);
  const r = e.getBoundingClientRect();
  if (r.width === 0 || r.height === 0) return false;
  const at = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  return at !== null && (at === e || e.contains(at));
}, selector);

// The tab hidden or shown, as the browser tells it (document.hidden and a
// visibilitychange event).
async function setHidden(t, hidden) {
  await t.js((h) => {
    window.testHidden = h;
    if (!window.testHiddenSet) {
      window.testHiddenSet = true;
      Object.defineProperty(document, 'hidden', { get: () => window.testHidden, configurable: true });
      Object.defineProperty(document, 'visibilityState', {
        get: () => (window.testHidden ? 'hidden' : 'visible'), configurable: true,
      });
    }
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// A game under way, the eater sent right.
async function playing(t) {
  await t.waitFor(() => Zubi.titleMs !== null, 15000, 'the title');
  await t.press('Enter');
  await t.until(() => t.eaterX(), 10000, 'the maze with the eater');
  await sleep(300);
  await t.press('Enter');  // cuts the theme short
  await sleep(300);
}

export const tests = [
  {
    name: 'the title shows at once, silent, and the first key turns the sound on and plays',
    async run(t) {
      // No click: the program starts by itself; nothing waits for audio.
      await t.open({ switches: '/adlib' });
      await t.waitFor(() => Zubi.running && Zubi.titleMs !== null, 15000, 'the title without a gesture');
      assert.equal(await t.js(() => Zubi.hasAudio()), false, 'silent before a gesture');
      assert.match(await soundLine(t), /first key, click or tap/);
      // The first key both turns the sound on and reaches the program.
      await t.press('Enter');
      await t.until(() => t.eaterX(), 10000, 'the maze after the first key');
      if (t.engine === 'chromium') {
        await t.waitFor(() => Zubi.hasAudio(), 10000, 'the sound after the gesture');
        await t.waitFor(() => Zubi.audioStats.peak > 0.01, 20000, 'the theme heard');
        assert.equal(await soundLine(t), '', 'the line goes with the sound on');
      } else {
        // Headless Firefox has no audio device: its AudioContext never
        // starts.  The game plays on and the line says why.
        await t.waitFor(() => /No sound/.test(document.getElementById('sound-line').textContent), 10000,
          'the line about the missing sound');
        assert.ok(await t.js(() => Zubi.running));
      }
    },
  },
  {
    name: 'a page that is not a secure context plays silently and says why',
    async run(t) {
      // zubi.test is mapped to 127.0.0.1 by the engine: the same server, but
      // not the machine's own address for the browser.
      await t.open({ switches: '/adlib' }, { base: `http://zubi.test:${t.server.port}/` });
      assert.equal(await t.js(() => window.isSecureContext), false);
      await t.waitFor(() => Zubi.running && Zubi.titleMs !== null, 15000, 'the title');
      assert.match(await soundLine(t), /sound needs https/);
      await t.page.click('#canvas');  // a gesture: still no error, the game goes on
      await t.until(() => t.eaterX(), 10000, 'the click on the picture is Enter');
      assert.match(await soundLine(t), /sound needs https/);
      assert.deepEqual(t.pageErrors, []);
    },
  },
  {
    name: 'the first visit at 800 x 600: the title, Enter and a click on the picture play, nothing covered',
    async run(t) {
      await t.page.setViewport({ width: 800, height: 600 });
      await t.open();
      await t.waitFor(() => Zubi.titleMs !== null, 15000, 'the title');
      for (const s of ['#settings > summary', '#fullscreen']) assert.ok(await uncovered(t, s), `${s} is not covered`);
      // The picture fits the window: no scrolling to see it.
      const fits = await t.js(() => {
        const r = document.getElementById('canvas').getBoundingClientRect();
        return r.bottom <= innerHeight + 0.5 && r.right <= innerWidth + 0.5 && r.width > 300;
      });
      assert.ok(fits, 'the picture is in the window');
      await t.page.click('#canvas');
      await t.until(() => t.eaterX(), 10000, 'a click on the picture is Enter');
    },
  },
  {
    name: 'a changed setting restarts the program with it, and Play again is one click',
    async run(t) {
      await t.open({ clock: 'virtual', input: '100 Esc\n' });
      await t.waitFor(() => Zubi.exitCode === 0, 30000, 'the end');
      await t.waitFor(() => !document.getElementById('again').hidden, 10000, 'Play again');
      await t.js(() => { window.before = true; });
      await t.page.click('#again');
      await t.waitFor(() => !window.before && (Zubi.running || Zubi.exitCode !== null), 30000,
        'the program again after one click');
      await t.waitFor(() => Zubi.exitCode === 0, 30000, 'the second end');
      // A setting: the page starts again with it.
      await t.js(() => { window.before = true; document.getElementById('settings').open = true; });
      await t.page.select('#machine', 'cga');
      await t.waitFor(() => !window.before && Zubi.ready && (Zubi.running || Zubi.exitCode !== null), 30000,
        'the restart');
      assert.ok((await t.js(() => Zubi.args)).includes('--machine=cga'));
    },
  },
  {
    name: 'Ctrl-C copies when the picture has not the focus or text is selected',
    async run(t) {
      await t.open();
      await t.waitFor(() => Zubi.titleMs !== null && Zubi.consoleText !== '', 15000, 'the title and a console text');
      // Text of the console panel selected: the browser copies it.
      await t.js(() => {
        const r = document.createRange();
        r.selectNodeContents(document.getElementById('console'));
        getSelection().removeAllRanges();
        getSelection().addRange(r);
      });
      await t.chord('Control', 'KeyC');
      await sleep(800);
      assert.equal(await t.js(() => Zubi.exitCode), null, 'the program runs on with a selection');
      // The focus elsewhere, nothing selected.
      await t.js(() => { getSelection().removeAllRanges(); document.getElementById('fullscreen').focus(); });
      await t.chord('Control', 'KeyC');
      await sleep(800);
      assert.equal(await t.js(() => Zubi.exitCode), null, 'the program runs on without the focus');
      // On the picture it is the program's.
      await t.js(() => document.getElementById('canvas').focus());
      await t.chord('Control', 'KeyC');
      await t.waitFor(() => Zubi.exitCode !== null, 10000, 'the stop');
      assert.equal(await t.js(() => Zubi.exitCode), 255);
    },
  },
  {
    name: 'Tab and F5 are the browser\'s, the game\'s keys the game\'s',
    async run(t) {
      await t.open();
      await t.waitFor(() => Zubi.titleMs !== null, 15000, 'the title');
      await t.js(() => {
        window.prevented = {};
        window.addEventListener('keydown', (e) => {
          window.prevented[e.key] = e.defaultPrevented;
          // A reload would end the test's page: what the browser would do is
          // what the page has left undone.
          if (e.key === 'F5') e.preventDefault();
        });
      });
      await t.js(() => document.getElementById('canvas').focus());
      await t.press('ArrowUp', 'F5', 'Tab');
      const p = await t.js(() => window.prevented);
      assert.equal(p.ArrowUp, true, 'the arrows are the game\'s');
      assert.equal(p.F5, false, 'F5 reloads');
      assert.equal(p.Tab, false, 'Tab moves the focus');
    },
  },
  {
    name: 'the steering keys steer by their place on every layout; letters stay letters',
    async run(t) {
      await t.open();
      await playing(t);
      // An AZERTY keyboard: the key at the place of D types "d", at the
      // place of A "q".  Both steer by their place.
      const key = (code, k) => t.js((c, kk) => document.getElementById('canvas').dispatchEvent(
        new KeyboardEvent('keydown', { code: c, key: kk, bubbles: true, cancelable: true })), code, k);
      let before = await t.eaterX();
      await key('KeyD', 'd');
      await t.until(async () => (await t.eaterX()) - before > 8, 10000, 'the key at D\'s place steers right');
      before = await t.eaterX();
      await key('KeyA', 'q');
      await t.until(async () => (await t.eaterX()) - before < -8, 10000, 'the key at A\'s place ("q") steers left');
    },
  },
  {
    name: 'the game pauses while the tab is hidden and says so',
    async run(t) {
      await t.open();
      await playing(t);
      await t.press('ArrowRight');
      await sleep(300);
      await setHidden(t, true);
      await sleep(300);
      const hiddenAt = await t.eaterX();
      await sleep(2000);
      assert.equal(await t.eaterX(), hiddenAt, 'the eater stays while the tab is hidden');
      assert.ok(await t.js(() => !document.getElementById('paused').hidden), 'the page shows the pause');
      await setHidden(t, false);
      await t.until(async () => (await t.eaterX()) !== hiddenAt, 10000, 'the game to go on');
      assert.ok(await t.js(() => document.getElementById('paused').hidden));
    },
  },
  {
    name: 'fullscreen by the button and by F11',
    async run(t) {
      await t.open();
      await t.waitFor(() => Zubi.titleMs !== null, 15000, 'the title');
      await t.page.click('#fullscreen');
      await t.waitFor(() => document.fullscreenElement !== null, 10000, 'fullscreen from the button');
      await t.press('F11');
      await t.waitFor(() => document.fullscreenElement === null, 10000, 'F11 leaves fullscreen');
      await t.js(() => document.getElementById('canvas').focus());
      await t.press('F11');
      await t.waitFor(() => document.fullscreenElement !== null, 10000, 'F11 to fullscreen');
    },
  },
  {
    name: 'whole-number scaling shows every pixel as a whole number of screen pixels',
    async run(t) {
      for (const [width, height, machine] of [[1280, 800, 'vga'], [1100, 900, 'vga'], [1920, 1080, 'cga']]) {
        await t.page.setViewport({ width, height });
        await t.open({ integer: '1', machine });
        await t.waitFor(() => Zubi.titleMs !== null, 15000, 'the title');
        const s = await t.js(() => {
          const c = document.getElementById('canvas');
          const r = c.getBoundingClientRect();
          return { w: r.width * devicePixelRatio / c.width, h: r.height * devicePixelRatio / c.height };
        });
        const what = `${width} x ${height}: ${s.w} x ${s.h} screen pixels a pixel`;
        assert.ok(s.w >= 1 && Math.abs(s.w - Math.round(s.w)) < 1e-6, what);
        assert.ok(s.h >= 1 && Math.abs(s.h - Math.round(s.h)) < 1e-6, what);
      }
    },
  },
  {
    name: 'the picture has an accessible name and the console is a live region',
    async run(t) {
      await t.open();
      const a = await t.js(() => {
        const c = document.getElementById('canvas'), p = document.getElementById('console');
        return { name: c.getAttribute('aria-label'), role: c.getAttribute('role'), live: p.getAttribute('aria-live'),
          line: document.getElementById('sound-line').getAttribute('aria-live') };
      });
      assert.match(a.name || '', /ZUBI ZUBI/);
      assert.equal(a.role, 'img');
      assert.equal(a.live, 'polite');
      assert.equal(a.line, 'polite');
    },
  },
  {
    name: 'a gamepad plays without /joy: the cross steers, Start is Enter, B is Esc',
    async run(t) {
      await plugPad(t);
      await t.open();
      await t.waitFor(() => Zubi.titleMs !== null, 15000, 'the title');
      await padButton(t, 9, true);  // Start
      await t.until(() => t.eaterX(), 10000, 'Start begins a game');
      await padButton(t, 9, false);
      await sleep(300);
      await padButton(t, 0, true);  // A cuts the theme short
      await padButton(t, 0, false);
      await sleep(300);
      let before = await t.eaterX();
      await padButton(t, 15, true);  // the cross to the right
      await t.until(async () => (await t.eaterX()) - before > 8, 10000, 'the cross steers right');
      await padButton(t, 15, false);
      before = await t.eaterX();
      await t.js(() => { testPad.axes[0] = -1; });  // the left stick to the left
      await t.until(async () => (await t.eaterX()) - before < -8, 10000, 'the stick steers left');
      await t.js(() => { testPad.axes[0] = 0; });
      await padButton(t, 1, true);  // B: Esc ends the game
      await t.until(async () => (await t.eaterX()) === null, 10000, 'B ends the game');
    },
  },
  {
    name: 'the page plays offline after one visit and can be installed',
    async run(t) {
      const own = await t.serve();
      await t.open({}, { base: own.base });
      const manifest = await t.js(async () => {
        const link = document.querySelector('link[rel=manifest]');
        const m = await (await fetch(link.href)).json();
        const icon = await fetch(new URL(m.icons[0].src, link.href));
        return { name: m.name, icon: icon.ok && icon.headers.get('content-type'), display: m.display };
      });
      assert.equal(manifest.name, 'ZUBI ZUBI');
      assert.equal(manifest.icon, 'image/png');
      await t.waitFor(() => Zubi.offlineReady, 30000, 'the page\'s files kept for offline play');
      await own.close();
      await t.open({}, { base: own.base });
      await t.waitFor(() => Zubi.titleMs !== null, 15000, 'the title, offline');
    },
  },
];
