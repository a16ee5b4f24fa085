// SPDX-License-Identifier: MIT
// What the page costs on the title: it wakes at most once a refresh of the
// screen, puts a picture on the canvas only when it changed, and asks for
// no gamepad before the browser offers one.
import { assert, sleep } from './browser.mjs';

export const tests = [
  {
    name: 'on the title the page wakes once a refresh at most and draws only new pictures',
    async run(t) {
      await t.page.evaluateOnNewDocument(() => {
        window.padAsks = 0;
        const ask = navigator.getGamepads.bind(navigator);
        Object.defineProperty(navigator, 'getGamepads', { value: () => { ++window.padAsks; return ask(); }, configurable: true });
      });
      await t.open();
      await t.start();
      await t.waitFor(() => Zubi.titleMs !== null, 30000, 'the title');
      await sleep(1000);
      const r = await t.js(async () => {
        let waits = 0, pictures = 0, same = 0, last = null;
        const wait = Zubi.wait.bind(Zubi), present = Zubi.present.bind(Zubi);
        Zubi.wait = (...a) => { ++waits; return wait(...a); };
        Zubi.present = (rgba, ...a) => {
          ++pictures;
          if (last && last.length === rgba.length && last.every((v, i) => v === rgba[i])) ++same;
          last = rgba.slice(0);
          return present(rgba, ...a);
        };
        const began = performance.now(), asked = window.padAsks;
        await new Promise((resolve) => setTimeout(resolve, 4000));
        const s = (performance.now() - began) / 1000;
        Zubi.wait = wait;
        Zubi.present = present;
        return { waits: waits / s, pictures: pictures / s, same, padAsks: window.padAsks - asked };
      });
      assert.ok(r.waits <= 62, `${r.waits.toFixed(1)} wake-ups a second`);
      assert.ok(r.pictures > 5, `${r.pictures.toFixed(1)} pictures a second: the title moves`);
      assert.equal(r.same, 0, 'pictures put again unchanged');
      assert.equal(r.padAsks, 0, 'gamepads asked for with none offered');
    },
  },
];
