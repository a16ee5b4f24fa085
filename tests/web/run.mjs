// SPDX-License-Identifier: MIT
// The web page's tests, in every browser engine:
//
//   node tests/web/run.mjs SITE_DIR NATIVE_ZUBI [--engine=chromium|firefox] [WORD...]
//
// SITE_DIR is the built page (build-web/site), NATIVE_ZUBI the native
// build's zubi beside its data files.  Every tests/web/*_test.mjs is run in
// each engine (a test may name the engines it is for); WORDs keep only the
// tests whose names hold one of them.  Each test has a browser context of
// its own.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { ENGINES, Test, launch, serve } from './browser.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const TEST_TIMEOUT_MS = 240000;

async function main(argv) {
  const words = argv.filter((a) => !a.startsWith('--'));
  if (words.length < 2) {
    console.error('usage: node tests/web/run.mjs SITE_DIR NATIVE_ZUBI [--engine=chromium|firefox] [WORD...]');
    return 2;
  }
  const [site, zubi, ...filters] = words;
  const engineArg = argv.find((a) => a.startsWith('--engine='));
  const engines = engineArg ? engineArg.slice(9).split(',') : Object.keys(ENGINES);

  const files = fs.readdirSync(HERE).filter((f) => f.endsWith('_test.mjs')).sort();
  const all = [];
  for (const f of files) {
    const { tests } = await import(pathToFileURL(path.join(HERE, f)));
    for (const t of tests) all.push({ ...t, file: f });
  }
  const chosen = all.filter((t) => filters.length === 0 || filters.some((w) => t.name.includes(w)));

  const server = await serve(path.resolve(site));
  let passed = 0;
  const failed = [];
  try {
    for (const engine of engines) {
      let browser = await launch(engine);
      try {
        for (const t of chosen) {
          if (t.engines && !t.engines.includes(engine)) continue;
          let test = new Test({ engine, browser, server, site: path.resolve(site), zubi: path.resolve(zubi) });
          const began = Date.now();
          let error = null;
          try {
            // Now and then the browser's protocol loses track of a session
            // between two contexts ("Session with given id not found"): a
            // browser started again serves the test.
            await test.setUp().catch(async (e) => {
              if (!/Protocol error/.test(String(e))) throw e;
              await test.tearDown();
              await browser.close().catch(() => {});
              browser = await launch(engine);
              test = new Test({ engine, browser, server, site: path.resolve(site), zubi: path.resolve(zubi) });
              await test.setUp();
            });
            let timer;
            await Promise.race([
              t.run(test),
              new Promise((_, reject) => { timer = setTimeout(() => reject(new Error('the test took too long')), TEST_TIMEOUT_MS); }),
            ]).finally(() => clearTimeout(timer));
          } catch (e) {
            error = e;
          } finally {
            await test.tearDown();
          }
          const s = ((Date.now() - began) / 1000).toFixed(1);
          if (error) {
            failed.push(`${engine}: ${t.name}`);
            console.log(`FAIL ${engine}: ${t.name} (${s} s)\n  ${String(error.stack || error).split('\n').slice(0, 6).join('\n  ')}`);
            if (test.pageErrors && test.pageErrors.length) console.log(`  page errors: ${test.pageErrors.join(' | ')}`);
          } else {
            ++passed;
            console.log(`ok   ${engine}: ${t.name} (${s} s)`);
          }
        }
      } finally {
        await browser.close().catch(() => {});
      }
    }
  } finally {
    await server.close();
  }
  console.log(`web: ${passed} passed, ${failed.length} failed${failed.length ? `:\n  ${failed.join('\n  ')}` : ''}`);
  return failed.length === 0 && passed > 0 ? 0 : 1;
}

main(process.argv.slice(2)).then((code) => process.exit(code), (e) => { console.error(e); process.exit(1); });
