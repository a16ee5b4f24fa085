// SPDX-License-Identifier: MIT
// The processor time of the browser showing the game's page on its title,
// against a minimal page that only puts a new 640 x 400 picture on a canvas
// 30 times a second (bench/web/reference.html, shown at the size the game's
// canvas has on its page), both in the same run of headless Chromium:
//
//   node bench/web/cpu.mjs [SITE_DIR] [--rounds=N]
//
// Each page in a tab of its own: 3 s to settle, then the user and system
// time of every process of the browser over 10 s (/proc/PID/stat, fields
// 14 and 15), as a share of one core.  The pages take turns, N rounds (3);
// the medians and their ratio are printed.  Builds nothing: run
// scripts/build-web first; the machine's load moves the figures.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launch, serve, sleep } from '../../tests/web/browser.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const ROOT = path.resolve(HERE, '..', '..');
const SETTLE_MS = 3000;
const MEASURE_MS = 10000;
const TICK = 100;  // clock ticks a second of /proc/PID/stat (USER_HZ)

function descendants(root) {
  const children = new Map();
  for (const e of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(e)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${e}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(e));
    } catch { /* gone */ }
  }
  const out = [];
  const todo = [root];
  while (todo.length) {
    const p = todo.pop();
    out.push(p);
    todo.push(...(children.get(p) || []));
  }
  return out;
}

function cpuSeconds(pids) {
  let ticks = 0;
  for (const p of pids) {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(f[11]) + Number(f[12]);
    } catch { /* gone */ }
  }
  return ticks / TICK;
}

// The share of one core the browser's processes take over MEASURE_MS.
async function measure(browser) {
  const pids = () => descendants(browser.process().pid);
  const before = cpuSeconds(pids());
  const began = Date.now();
  await sleep(MEASURE_MS);
  return (cpuSeconds(pids()) - before) / ((Date.now() - began) / 1000);
}

const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];

async function main(argv) {
  const site = path.resolve(argv.find((a) => !a.startsWith('--')) || path.join(ROOT, 'build-web', 'site'));
  const rounds = Number((argv.find((a) => a.startsWith('--rounds=')) || '--rounds=3').slice(9));
  const game = await serve(site);
  const bench = await serve(HERE);
  const browser = await launch('chromium');
  const figures = { game: [], reference: [] };
  let size = null;
  try {
    for (let r = 0; r < rounds; ++r) {
      // The game's page on its title, silent (no key pressed).
      let page = await browser.newPage();
      await page.goto(`${game.base}index.html`, { waitUntil: 'load' });
      await page.waitForFunction(() => window.Zubi && Zubi.titleMs !== null, { timeout: 30000, polling: 100 });
      size = await page.evaluate(() => {
        const b = document.getElementById('canvas').getBoundingClientRect();
        return { w: Math.round(b.width), h: Math.round(b.height) };
      });
      await sleep(SETTLE_MS);
      figures.game.push(await measure(browser));
      await page.close();
      page = await browser.newPage();
      await page.goto(`${bench.base}reference.html?w=${size.w}&h=${size.h}`, { waitUntil: 'load' });
      await sleep(SETTLE_MS);
      figures.reference.push(await measure(browser));
      await page.close();
    }
  } finally {
    await browser.close();
    await game.close();
    await bench.close();
  }
  const pct = (v) => `${(100 * v).toFixed(1)} %`;
  console.log(`canvas shown at ${size.w} x ${size.h} CSS px; load average ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores`);
  console.log(`reference page: ${figures.reference.map(pct).join(', ')} of one core (median ${pct(median(figures.reference))})`);
  console.log(`game's title:   ${figures.game.map(pct).join(', ')} of one core (median ${pct(median(figures.game))})`);
  console.log(`ratio of the medians: ${(median(figures.game) / median(figures.reference)).toFixed(2)} (goal: at most 1.25)`);
  return 0;
}

main(process.argv.slice(2)).then((code) => process.exit(code), (e) => { console.error(e); process.exit(1); });
