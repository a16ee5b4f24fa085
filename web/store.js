// SPDX-License-Identifier: MIT
'use strict';
// The high-score table in the browser's storage: the IndexedDB database
// that the page's file system keeps /save in (emscripten's IDBFS: database
// "/save", store FILE_DATA, the file's record under its path).  The table is
// stored as soon as a game's entry is in the program's table, not only when
// the program ends, so that closing the tab, reloading, leaving the page or
// the browser being killed never loses it; and each save merges this tab's
// new entries into the table stored now, in one transaction of the
// database, so that two tabs never lose each other's entries.  The merge is
// the program's (zubi_merge_tables, web_scores.h).  The replays the program
// keeps with its entries (best-1.replay ... best-5.replay) are stored beside
// the table, in records of their own, each with the entry it is kept for.

const ScoreStore = window.ScoreStore = {
  DB_NAME: '/save',
  DB_VERSION: 21,      // IDBFS's
  STORE: 'FILE_DATA',
  KEY: '/save/SCORES.DAT',
  seen: null,          // the table this tab loaded or last stored (null: the built-in one)
  saves: 0,            // tables stored by this tab
  queue: Promise.resolve(),

  // The table the program starts with (null: none stored).
  loaded(bytes) { this.seen = bytes && bytes.length >= 49 ? bytes.slice(0, 49) : null; },

  open() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open(this.DB_NAME, this.DB_VERSION);
      request.onupgradeneeded = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains(this.STORE)) {
          db.createObjectStore(this.STORE).createIndex('timestamp', 'timestamp', { unique: false });
        }
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  },

  // The bytes of a stored record as the file system would read them (null:
  // no record; anything but bytes or text reads as an empty file).
  bytesOf(record) {
    if (record === undefined) return null;
    const c = record && record.contents;
    if (ArrayBuffer.isView(c)) return new Uint8Array(c.buffer, c.byteOffset, c.byteLength);
    if (typeof c === 'string') return new TextEncoder().encode(c);
    return new Uint8Array(0);
  },

  // Stores the program's table `now` (49 bytes), merged with the stored one;
  // saves of one tab follow each other.  Answers when it is stored.
  keep(now) {
    const table = new Uint8Array(now);
    this.queue = this.queue.then(() => this.save(table)).catch((e) => {
      Zubi.print(`zubi: the browser's storage failed: ${e && e.message ? e.message : e}\n`);
    });
    return this.queue;
  },

  async save(now) {
    const db = await this.open();
    try {
      const merged = await new Promise((resolve, reject) => {
        const t = db.transaction([this.STORE], 'readwrite');
        const store = t.objectStore(this.STORE);
        let out = null;
        const get = store.get(this.KEY);
        get.onsuccess = () => {
          out = this.merge(this.bytesOf(get.result), now);
          store.put({ timestamp: new Date(), mode: 0o100644, contents: out }, this.KEY);
        };
        t.oncomplete = () => resolve(out);
        t.onerror = () => reject(t.error);
        t.onabort = () => reject(t.error || new Error('the save was aborted'));
      });
      this.seen = now;
      this.saves++;
      // The page's file system holds the same, so that its next sync
      // writes nothing older back.
      try { Module.FS.writeFile(this.KEY, merged); } catch (e) { /* /save is not mounted */ }
      return merged;
    } finally {
      db.close();
    }
  },

  // The program's merge, through its buffer: the stored table (at most 256
  // bytes of it), the one seen, the program's, then the result.
  merge(stored, now) {
    const at = Module._zubi_tables();
    const heap = Module.HEAPU8;
    const STORED_MAX = 256;
    if (stored) heap.set(stored.subarray(0, STORED_MAX), at);
    if (this.seen) heap.set(this.seen, at + STORED_MAX);
    heap.set(now, at + STORED_MAX + 49);
    Module._zubi_merge_tables(stored ? Math.min(stored.length, STORED_MAX) : -1, this.seen ? 1 : 0);
    return heap.slice(at + STORED_MAX + 98, at + STORED_MAX + 147);
  },

  // Stores this tab's kept replays, `files` (name -> bytes, or null: none),
  // beside the stored table: the replay of each entry of `table` (this
  // tab's, 49 bytes) that holds the same place in the stored one.  An entry
  // that another tab's merge moved or took keeps the record it has.
  keepBeside(table, files) {
    const names = Object.keys(files);
    this.queue = this.queue.then(async () => {
      const db = await this.open();
      try {
        const put = await new Promise((resolve, reject) => {
          const t = db.transaction([this.STORE], 'readwrite');
          const store = t.objectStore(this.STORE);
          const done = [];
          const get = store.get(this.KEY);
          get.onsuccess = () => {
            const stored = this.bytesOf(get.result);
            names.forEach((name, i) => {
              const at = i * 9;
              if (!stored || stored.length < 49 || !stored.subarray(at, at + 9).every((v, j) => v === table[at + j])) return;
              const key = `/save/${name}`;
              if (files[name]) store.put({ timestamp: new Date(), mode: 0o100644, contents: files[name] }, key);
              else store.delete(key);
              done.push(name);
            });
          };
          t.oncomplete = () => resolve(done);
          t.onerror = () => reject(t.error);
          t.onabort = () => reject(t.error || new Error('the save was aborted'));
        });
        // The page's file system holds the same.
        for (const name of put) {
          try {
            if (files[name]) Module.FS.writeFile(`/save/${name}`, files[name]);
            else Module.FS.unlink(`/save/${name}`);
          } catch (e) { /* /save is not mounted, or no such file */ }
        }
      } finally {
        db.close();
      }
    }).catch((e) => {
      Zubi.print(`zubi: the browser's storage failed: ${e && e.message ? e.message : e}\n`);
    });
    return this.queue;
  },

  // Takes the stored table away (the program starts with its built-in one).
  async reset() {
    await this.queue;
    const db = await this.open();
    try {
      await new Promise((resolve, reject) => {
        const t = db.transaction([this.STORE], 'readwrite');
        t.objectStore(this.STORE).delete(this.KEY);
        t.oncomplete = resolve;
        t.onerror = () => reject(t.error);
      });
    } finally {
      db.close();
    }
    try { Module.FS.unlink(this.KEY); } catch (e) { /* none */ }
  },
};
