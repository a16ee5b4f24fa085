// SPDX-License-Identifier: MIT
// The page on a phone: the picture fits at 4:3 upright and across, the
// console folds away, a tap is Enter, a swipe or the pad steers, Esc and O
// have buttons.
import { assert, sleep } from './browser.mjs';

const PORTRAIT = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
const LANDSCAPE = { width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 3, isLandscape: true };

const box = (t, selector) => t.js((s) => {
  const r = document.querySelector(s).getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
}, selector);

// A finger on the screen: the engine's own touches where it makes them
// (Chromium); elsewhere (headless Firefox synthesizes no touches on a
// desktop) the pointer events a touch gives, made in the page.
async function touch(t, what, x, y) {
  if (t.engine === 'chromium') {
    const ts = t.page.touchscreen;
    if (what === 'down') await ts.touchStart(x, y);
    else if (what === 'move') await ts.touchMove(x, y);
    else await ts.touchEnd();
    return;
  }
  await t.js((w, px, py) => {
    const type = { down: 'pointerdown', move: 'pointermove', up: 'pointerup' }[w];
    if (w === 'down') window.touchTarget = document.elementFromPoint(px, py);
    const at = w === 'up' ? window.lastTouch : { x: px, y: py };
    window.lastTouch = at;
    window.touchTarget.dispatchEvent(new PointerEvent(type, {
      pointerId: 7, pointerType: 'touch', isPrimary: true, clientX: at.x, clientY: at.y, bubbles: true,
      cancelable: true, buttons: w === 'up' ? 0 : 1,
    }));
  }, what, x, y);
}

// The centre of an element, as a tap puts it.
async function tap(t, selector) {
  const r = await box(t, selector);
  const x = r.left + r.width / 2, y = r.top + r.height / 2;
  await touch(t, 'down', x, y);
  await touch(t, 'up', x, y);
}

// The page on a phone's screen.  An engine that cannot make its screen a
// touch screen (Firefox) has it known by a first touch, as a phone that does
// not tell it has.
async function phone(t, viewport) {
  await t.page.setViewport(viewport);
  await t.open();
  await t.waitFor(() => Zubi.titleMs !== null, 15000, 'the title');
  if (!await t.js(() => document.body.classList.contains('touch'))) await tap(t, 'h1');
}

export const tests = [
  {
    name: 'on a phone the picture fits at 4:3 upright and across, the console folded',
    async run(t) {
      for (const v of [PORTRAIT, LANDSCAPE]) {
        await phone(t, v);
        const what = `${v.width} x ${v.height}`;
        const c = await box(t, '#canvas');
        const page = await t.js(() => ({ w: document.documentElement.scrollWidth, h: innerHeight, vw: innerWidth }));
        assert.ok(page.w <= v.width, `${what}: the page is no wider than the screen (${page.w})`);
        assert.ok(c.left >= -0.5 && c.right <= v.width + 0.5 && c.top >= -0.5 && c.bottom <= v.height + 0.5,
          `${what}: the picture is on the screen (${JSON.stringify(c)})`);
        assert.ok(Math.abs(c.width / c.height - 4 / 3) < 0.01, `${what}: 4:3 (${c.width} x ${c.height})`);
        assert.ok(c.width >= 0.9 * v.width || c.height >= 0.6 * v.height, `${what}: the picture fills the screen`);
        assert.ok(!await t.js(() => document.getElementById('console').checkVisibility()), `${what}: the console is folded`);
        for (const s of ['#pad-up', '#pad-esc', '#pad-o']) {
          const b = await box(t, s);
          assert.ok(b.width > 30 && b.bottom <= v.height + 0.5 && b.right <= v.width + 0.5, `${what}: ${s} is on the screen`);
        }
      }
    },
  },
  {
    name: 'on a phone a tap is Enter, a swipe and the pad steer, Esc has a button',
    async run(t) {
      await phone(t, PORTRAIT);
      await tap(t, '#canvas');
      await t.until(() => t.eaterX(), 10000, 'a tap on the picture begins a game');
      await sleep(300);
      await tap(t, '#canvas');  // cuts the theme short
      await sleep(300);
      // A swipe to the right on the picture.
      const c = await box(t, '#canvas');
      let before = await t.eaterX();
      const y = c.top + c.height / 2;
      await touch(t, 'down', c.left + 60, y);
      await touch(t, 'move', c.left + 120, y);
      await touch(t, 'move', c.left + 200, y);
      await touch(t, 'up');
      await t.until(async () => (await t.eaterX()) - before > 8, 10000, 'a swipe to the right steers right');
      before = await t.eaterX();
      await tap(t, '#pad-left');
      await t.until(async () => (await t.eaterX()) - before < -8, 10000, 'the pad steers left');
      await tap(t, '#pad-esc');
      await t.until(async () => (await t.eaterX()) === null, 10000, 'Esc ends the game');
    },
  },
  {
    name: 'on a phone O has a button: the title says the sound is off, and on again',
    async run(t) {
      await phone(t, PORTRAIT);
      // The lower right of the title, where it says SOUND ON or OFF.
      const soundWord = () => t.js(() => {
        const d = document.getElementById('canvas').getContext('2d').getImageData(440, 320, 200, 60).data;
        let h = 0;
        for (let i = 0; i < d.length; i += 4) h = (h * 31 + d[i] + 7 * d[i + 1] + 13 * d[i + 2]) >>> 0;
        return h;
      });
      await sleep(500);
      const on = await soundWord();
      await tap(t, '#pad-o');
      await t.until(async () => (await soundWord()) !== on, 10000, 'the title to say the sound is off');
      await tap(t, '#pad-o');
      await t.until(async () => (await soundWord()) === on, 10000, 'the title to say the sound is on again');
    },
  },
];
