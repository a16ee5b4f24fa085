// SPDX-License-Identifier: MIT
// The page's wait, for the program's single thread: it unwinds to the
// browser's event loop and resumes after `ms` milliseconds, or sooner when
// the page wakes it for an input event (web/page.js, Zubi.wait).
mergeInto(LibraryManager.library, {
  zubi_wait: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) { Zubi.wait(ms, wakeUp); });
  },
});
