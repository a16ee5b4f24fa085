// SPDX-License-Identifier: MIT
// The page's side of the web front end (web_page.h), through emscripten:
// its HTML5 API for keys and gamepads, EM_ASM for the calls into the page's
// script.  Built only for the page.
#include "host/web/web_page.h"
#include "host/web/web_scores.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>

// The page's wait (web/library.js): returns after `ms` milliseconds or
// sooner, when the page wakes the program for an input event.  The thread
// is made resumable (Asyncify): the wait unwinds to the browser's event
// loop and the program goes on where it stopped when the wait ends.
extern "C" void zubi_wait(int ms);

namespace host::web::page {

namespace {

bool (*g_onKey)(const Key&) = nullptr;

EM_BOOL KeyDown(int, const EmscriptenKeyboardEvent* e, void*) {
    if (!g_onKey) return EM_FALSE;
    Key key;
    key.key = e->key;
    key.code = e->code;
    key.ctrl = e->ctrlKey;
    key.alt = e->altKey;
    key.meta = e->metaKey;
    key.repeat = e->repeat;
    return g_onKey(key) ? EM_TRUE : EM_FALSE;
}

}  // namespace

void Wait(int ms) { zubi_wait(ms); }

void Wake() {
    EM_ASM({ Zubi.wake(); });
}

double NowMs() { return emscripten_get_now(); }

bool TakesKeys() {
    return EM_ASM_INT({ return Zubi.takesKeys() ? 1 : 0; }) != 0;
}

bool Hidden() {
    return EM_ASM_INT({ return document.hidden ? 1 : 0; }) != 0;
}

void ShowPaused(bool paused) {
    EM_ASM({ Zubi.showPaused($0); }, paused ? 1 : 0);
}

void ToggleFullscreen() {
    EM_ASM({ toggleFullscreen(); });
}

void OnKeyDown(bool (*handler)(const Key& key)) {
    g_onKey = handler;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, handler ? &KeyDown : nullptr);
}

bool FirstGamepad(Gamepad& pad) {
    // Browsers give no gamepad before one has been used on the page (its
    // gamepadconnected event); until then the page does not ask for them,
    // which would keep the browser polling its devices.
    if (!EM_ASM_INT({ return Zubi.padSeen ? 1 : 0; })) return false;
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return false;
    const int count = emscripten_get_num_gamepads();
    for (int i = 0; i < count; ++i) {
        EmscriptenGamepadEvent g{};
        if (emscripten_get_gamepad_status(i, &g) != EMSCRIPTEN_RESULT_SUCCESS || !g.connected) continue;
        pad = Gamepad{};
        pad.axes = std::min(g.numAxes, 2);
        for (int a = 0; a < pad.axes; ++a) pad.axis[a] = g.axis[a];
        pad.buttons = std::min(g.numButtons, 17);
        for (int b = 0; b < pad.buttons; ++b) pad.button[b] = g.digitalButton[b];
        return true;
    }
    return false;
}

void Present(const uint32_t* rgba, int width, int height, bool graphics) {
    EM_ASM({ Zubi.present(HEAPU8.subarray($0, $0 + $1 * $2 * 4), $1, $2, $3); }, rgba, width, height, graphics);
}

void Snap(const std::string& name, uint64_t tick) {
    EM_ASM({ Zubi.snap(UTF8ToString($0), $1); }, name.c_str(), static_cast<double>(tick));
}

void Console(const char* bytes, size_t size) {
    EM_ASM({ Zubi.console(HEAPU8.subarray($0, $0 + $1)); }, bytes, size);
}

void Audio(const int16_t* samples, size_t count) {
    EM_ASM({ Zubi.audio(HEAP16.subarray($0 >> 1, ($0 >> 1) + $1)); }, samples, count);
}

void Midi(const uint8_t* bytes, size_t size, double timeMs, int standIn) {
    EM_ASM({ Zubi.midi(HEAPU8.slice($0, $0 + $1), $2, $3); }, bytes, size, timeMs, standIn);
}

void KeepScores(const uint8_t* table, size_t size) {
    EM_ASM({ Zubi.keepScores(HEAPU8.slice($0, $0 + $1)); }, table, size);
}

void Ended(int code) {
    EM_ASM({ Zubi.ended($0); }, code);
}

}  // namespace host::web::page

// The page's merge of a table to store with the one another tab stored
// (web_scores.h), called by the page's script inside its storage's
// transaction: the stored table (its size given), the one this tab last
// stored or loaded, the program's, and the result, 49 bytes each but the
// first, in the buffer zubi_tables() answers.
namespace {
constexpr size_t kStoredMax = 256;
uint8_t g_tables[kStoredMax + 3 * host::web::TableBytes().size()];
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE uint8_t* zubi_tables() { return g_tables; }

// `storedSize`: the bytes of the stored table (-1: none); `seenKnown`: 0
// when this tab loaded no table (it began with the built-in one).
extern "C" EMSCRIPTEN_KEEPALIVE void zubi_merge_tables(int storedSize, int seenKnown) {
    using host::web::TableBytes;
    const size_t n = TableBytes().size();
    TableBytes seen, now;
    std::copy_n(g_tables + kStoredMax, n, seen.begin());
    std::copy_n(g_tables + kStoredMax + n, n, now.begin());
    if (!seenKnown) seen = host::web::DefaultTable();
    const TableBytes out = host::web::MergeTables(storedSize < 0 ? nullptr : g_tables,
                                                  static_cast<size_t>(std::max(storedSize, 0)), seen, now);
    std::copy(out.begin(), out.end(), g_tables + kStoredMax + 2 * n);
}
