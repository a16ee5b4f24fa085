// SPDX-License-Identifier: MIT
// The player's own keys on the page, from the address and the settings, and
// the Pause key's sign.
import { assert, sleep } from './browser.mjs';

// From the title into the maze, with the theme cut short, by `enter`.
async function intoTheMaze(t, enter) {
  await t.start();
  await t.waitFor(() => Zubi.firstPictureMs !== null, 10000, 'the title');
  await sleep(500);
  await t.press(enter);
  await t.until(() => t.eaterX(), 10000, 'the maze with the eater');
  await sleep(500);
  await t.press(enter);
  await sleep(500);
}

const sign = (t) => t.js(() => ($('paused').hidden ? null : $('paused').textContent));

// The eater's moves for each key, 800 ms apart.
async function moves(t, keys) {
  const out = [];
  for (const key of keys) {
    const before = await t.eaterX();
    await t.press(key);
    await sleep(800);
    out.push((await t.eaterX()) - before);
  }
  return out;
}

export const tests = [
  {
    name: 'keys of your own from the address start, steer and pause the game',
    async run(t) {
      await t.open({ bind: ['enter:N;right:L', 'left:H pause:P'] });
      assert.equal(await t.js(() => $('bind').value), 'enter:N right:L left:H pause:P', 'the field shows them');
      await intoTheMaze(t, 'KeyN');
      const [right, left] = await moves(t, ['KeyL', 'KeyH']);
      assert.ok(right > 8, `L moves the eater right (${right})`);
      assert.ok(left < -8, `H moves the eater left (${left})`);
      // P is the Pause key now: the game holds, the page says so beside the
      // picture, and the next key goes on.
      await t.press('KeyP');
      await t.waitFor(() => !$('paused').hidden, 5000, 'the pause sign');
      assert.equal(await sign(t), 'Paused: a key goes on');
      const at = await t.eaterX();
      await sleep(800);
      assert.equal(await t.eaterX(), at, 'the eater stands still while paused');
      await t.press('KeyL');  // ends the pause and goes nowhere
      await t.waitFor(() => $('paused').hidden, 5000, 'the sign to go');
      const [again] = await moves(t, ['KeyL']);
      assert.ok(again > 8, `L steers again after the pause (${again})`);
      // The address that starts the same run again keeps them.
      await t.js(() => { $('integer').click(); });
      assert.equal(await t.js(() => new URLSearchParams(location.search).get('bind')), 'enter:N;right:L;left:H;pause:P');
      assert.deepEqual(t.pageErrors, []);
    },
  },
  {
    name: 'the Pause key shows its sign beside the picture, never in it',
    async run(t) {
      await t.open();
      await intoTheMaze(t, 'Enter');
      await t.press('Pause');
      await t.waitFor(() => !$('paused').hidden, 5000, 'the pause sign');
      assert.equal(await sign(t), 'Paused: a key goes on');
      assert.equal(await t.js(() => $('paused').parentElement.id), 'screen', 'a sign of the page, beside the canvas');
      // The picture is the held game's, unmarked: the same all the pause.
      const picture = () => t.js(() => Array.from(context2d.getImageData(0, 0, canvas.width, canvas.height).data)
        .reduce((h, v) => (h * 31 + v) >>> 0, 0));
      const first = await picture();
      await sleep(800);
      assert.equal(await picture(), first, 'the canvas stays as it was');
      await t.press('Enter');  // goes on, and goes nowhere
      await t.waitFor(() => $('paused').hidden, 5000, 'the sign to go');
      const [right] = await moves(t, ['ArrowRight']);
      assert.ok(right > 8, `the game goes on (${right})`);
    },
  },
  {
    name: 'a bound key turns the page fullscreen on and off',
    async run(t) {
      await t.open({ bind: 'fullscreen:G' });
      await t.start();
      await t.waitFor(() => Zubi.firstPictureMs !== null, 10000, 'the title');
      await t.page.focus('#canvas');
      await t.press('KeyG');
      await t.waitFor(() => document.fullscreenElement !== null, 5000, 'fullscreen');
      await t.press('KeyG');
      await t.waitFor(() => document.fullscreenElement === null, 5000, 'fullscreen to end');
      assert.equal(await t.js(() => Zubi.exitCode), null, 'the program plays on');
    },
  },
  {
    name: 'a bad binding is told in one line, and the settings give it again',
    async run(t) {
      await t.open({ bind: 'up:Q;down:Up' });
      await t.waitFor(() => Zubi.exitCode !== null, 10000, 'the program to refuse');
      assert.equal(await t.js(() => Zubi.exitCode), 64);
      const line = await t.js(() => $('status').textContent);
      assert.equal(line, "Your keys: 'Up' is the key of up already. Change them in the settings.");
      // The field holds them; a corrected one starts the game with it.
      await t.js(() => { $('settings').open = true; });
      await t.page.focus('#bind');
      await t.js(() => { $('bind').value = ''; });
      await t.page.keyboard.type('up:Q down:A');
      await Promise.all([t.page.waitForNavigation({ waitUntil: 'load' }), t.page.keyboard.press('Enter')]);
      await t.waitFor(() => window.Zubi && Zubi.ready, 30000, 'the program to load');
      await t.start();
      assert.equal(await t.js(() => new URLSearchParams(location.search).get('bind')), 'up:Q;down:A');
      assert.equal(await t.js(() => Zubi.running), true, 'the program runs');
    },
  },
];
