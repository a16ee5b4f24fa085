// SPDX-License-Identifier: MIT
// The page's keys and gamepad reach the program.
import { assert, sleep } from './browser.mjs';

// A pad as the Gamepad API gives one, moved by the test (window.testPad),
// there from the start of the next page opened.
export async function plugPad(t) {
  await t.page.evaluateOnNewDocument(() => {
    window.testPad = {
      connected: true, id: 'test pad', index: 0, mapping: 'standard', timestamp: 0,
      axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })),
    };
    Object.defineProperty(navigator, 'getGamepads', { value: () => [window.testPad], configurable: true });
    // As the browser tells of a pad once it is used.
    window.addEventListener('DOMContentLoaded', () => window.dispatchEvent(new Event('gamepadconnected')));
  });
}

export async function padButton(t, index, pressed) {
  await t.js((i, p) => { testPad.buttons[i] = { pressed: p, value: p ? 1 : 0 }; }, index, pressed);
}

export const tests = [
  {
    name: 'Enter starts a game and the arrows move the eater',
    async run(t) {
      await t.open();
      await t.start();
      await t.waitFor(() => Zubi.firstPictureMs !== null, 10000, 'the title');
      await sleep(500);
      assert.equal(await t.eaterX(), null, 'no eater on the title screen');
      await t.press('Enter');
      await t.until(() => t.eaterX(), 10000, 'the maze with the eater');
      await sleep(500);
      await t.press('Enter');  // cuts the theme short
      await sleep(500);
      const moves = [];
      for (const key of ['ArrowRight', 'ArrowLeft']) {
        const before = await t.eaterX();
        await t.press(key);
        await sleep(800);
        moves.push((await t.eaterX()) - before);
      }
      assert.ok(moves[0] > 8, `Right moves the eater right (${moves[0]})`);
      assert.ok(moves[1] < -8, `Left moves the eater left (${moves[1]})`);
      // Ctrl-C on the picture stops the program at once, as on DOS.
      await t.chord('Control', 'KeyC');
      await t.waitFor(() => Zubi.exitCode !== null, 10000, 'the stop');
      assert.equal(await t.js(() => Zubi.exitCode), 255);
    },
  },
  {
    name: 'a gamepad calibrates /joy, starts and steers',
    async run(t) {
      await plugPad(t);
      await t.open({ switches: '/joy' });
      await t.start();
      await t.waitFor(() => Zubi.firstPictureMs !== null, 10000, 'the calibration screen');
      await sleep(500);
      for (const pressed of [true, false]) {  // calibrates at the centre
        await padButton(t, 0, pressed);
        await sleep(500);
      }
      assert.equal(await t.eaterX(), null, 'the title screen after the calibration');
      await padButton(t, 0, true);  // a button starts a game
      await t.until(() => t.eaterX(), 10000, 'the maze with the eater');
      await padButton(t, 0, false);
      for (const [x, sign] of [[1, 1], [-1, -1]]) {
        const before = await t.eaterX();
        await t.js((v) => { testPad.axes[0] = v; }, x);
        await t.until(async () => ((await t.eaterX()) - before) * sign > 8, 10000, `the eater to follow the stick to ${x}`);
      }
    },
  },
];
