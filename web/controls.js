// SPDX-License-Identifier: MIT
'use strict';
// The page's controls beside the keyboard: a tap or click on the picture
// is Enter and a swipe steers, the on-screen pad of a touch screen, the
// keys the page keeps for itself (F11, and Ctrl-C where the browser is to
// copy), fullscreen, and what folds away on a small screen.  Uses the
// globals of page.js ($, canvas, Zubi, layout).

// A key for the program, as the keyboard gives it.
function pressKey(key, code) {
  if (document.activeElement !== canvas) canvas.focus();
  canvas.dispatchEvent(new KeyboardEvent('keydown', { key, code: code || key, bubbles: true, cancelable: true }));
}

// ---- touch: the pad is shown on a touch screen
const touchScreen = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
function useTouch() {
  if (document.body.classList.contains('touch')) return;
  document.body.classList.add('touch');
  layout();
}
if (touchScreen) useTouch();
// A screen that says nothing of its touch is known at its first touch.
window.addEventListener('pointerdown', (e) => { if (e.pointerType === 'touch') useTouch(); }, { capture: true, passive: true });
// The console folds away but on a wide screen with a mouse.
$('console-box').open = !touchScreen && matchMedia('(min-width: 900px)').matches;
$('console-box').addEventListener('toggle', layout);

// A tap or click on the picture is Enter; a swipe of at least
// SWIPE_PX steers towards it.
const SWIPE_PX = 30;
let pointer = null;
$('screen').addEventListener('pointerdown', (e) => {
  if (e.button > 0) return;
  pointer = { id: e.pointerId, x: e.clientX, y: e.clientY };
  canvas.focus();
  if (e.pointerType !== 'mouse') e.preventDefault();
});
$('screen').addEventListener('pointerup', (e) => {
  if (!pointer || pointer.id !== e.pointerId) return;
  const dx = e.clientX - pointer.x, dy = e.clientY - pointer.y;
  pointer = null;
  if (Math.max(Math.abs(dx), Math.abs(dy)) < SWIPE_PX) pressKey('Enter');
  else if (Math.abs(dx) >= Math.abs(dy)) pressKey(dx > 0 ? 'ArrowRight' : 'ArrowLeft');
  else pressKey(dy > 0 ? 'ArrowDown' : 'ArrowUp');
});
$('screen').addEventListener('pointercancel', () => { pointer = null; });

// The pad's buttons press their keys at once, and leave the focus where it
// is (a button with the focus would not give the game its keys).
for (const b of $('pad').querySelectorAll('button')) {
  b.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    pressKey(b.dataset.key, b.dataset.code);
  });
  // From the keyboard (Enter or Space on the button).
  b.addEventListener('click', (e) => { if (e.detail === 0) pressKey(b.dataset.key, b.dataset.code); });
}

// The settings' menu closes by a click beside it, and gives the keys back
// to the game when it closes.
document.addEventListener('pointerdown', (e) => {
  if ($('settings').open && !$('settings').contains(e.target)) $('settings').open = false;
});
$('settings').addEventListener('toggle', () => { if (!$('settings').open) canvas.focus(); });

// ---- fullscreen: the button and F11
function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
    return;
  }
  // On a touch screen the pad comes along.
  const what = document.body.classList.contains('touch') ? document.documentElement : $('screen');
  if (!what.requestFullscreen) return;
  what.requestFullscreen().catch((e) => status(`Fullscreen was refused: ${e.message}`));
}
$('fullscreen').addEventListener('click', (e) => {
  toggleFullscreen();
  if (e.detail > 0) canvas.focus();
});
document.addEventListener('fullscreenchange', () => {
  $('fullscreen').textContent = document.fullscreenElement ? 'Leave fullscreen' : 'Fullscreen';
});

// ---- the keys the page keeps: they come before the program's handler
// (which listens on the document).  F11 is the page's fullscreen.  Ctrl-C
// stops the program only on the picture with nothing selected; elsewhere
// the browser copies.
window.addEventListener('keydown', (e) => {
  if (e.key === 'F11' && !e.ctrlKey && !e.altKey && !e.metaKey) {
    e.preventDefault();
    e.stopImmediatePropagation();
    if (!e.repeat) toggleFullscreen();
    return;
  }
  const copy = (e.ctrlKey || e.metaKey) && (e.code === 'KeyC' || e.key === 'c' || e.key === 'C');
  const selection = window.getSelection();
  if (copy && (document.activeElement !== canvas || (selection && !selection.isCollapsed))) {
    e.stopImmediatePropagation();
  }
}, true);

// The page shown again: the program goes on at once.
document.addEventListener('visibilitychange', () => { if (!document.hidden) Zubi.wake(); });
