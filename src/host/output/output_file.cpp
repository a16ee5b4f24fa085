// SPDX-License-Identifier: MIT
#include "host/output/output_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "host/run/session.h"

namespace host {

namespace {

bool g_failed = false;
bool g_hold = false;
std::vector<std::string> g_held;  // the messages told while held

}  // namespace

bool OutputFile::Open(const std::string& path) {
    // Closes the previous file while path_ still names it, so a failure in its last flush is told
    // under the right name.
    Close();
    path_ = path;
    failed_ = false;
    f_ = std::fopen(path.c_str(), "wb");
    if (!f_) Fail(errno);
    return f_ != nullptr;
}

// Only a file's first failure gets through, since failed_ stays set until the next Open. The error
// comes in by value, so building the text cannot change it.
void OutputFile::Fail(int error) {
    if (failed_) return;
    failed_ = true;
    g_failed = true;
    const std::string text = "cannot write " + path_ + ": " + std::strerror(error);
    if (g_hold) g_held.push_back(text);
    else Message(text);
}

void OutputFile::Write(const void* data, size_t bytes) {
    if (!Good() || bytes == 0) return;
    if (std::fwrite(data, 1, bytes, f_) != bytes) Fail(errno);
}

void OutputFile::Print(const char* format, ...) {
    if (!Good()) return;
    va_list args;
    va_start(args, format);
    const int n = std::vfprintf(f_, format, args);
    va_end(args);
    if (n < 0) Fail(errno);
}

void OutputFile::Put(unsigned char byte) {
    if (Good() && std::fputc(byte, f_) == EOF) Fail(errno);
}

void OutputFile::Flush() {
    if (Good() && std::fflush(f_) != 0) Fail(errno);
}

bool OutputFile::Rewind(long offset) {
    if (!Good()) return false;
    if (std::fseek(f_, offset, SEEK_SET) == 0) return true;
    // Seeking first pushes out buffered bytes, so a full disk can show up here and counts as a
    // failure.
    if (errno != ESPIPE) Fail(errno);
    return false;
}

// After a failed Open there is no handle, but failed_ still makes the answer false; a repeated
// Close answers the same.
bool OutputFile::Close() {
    if (!f_) return !failed_;
    Flush();
    if (Good() && std::ferror(f_)) Fail(EIO);
    // A full disk may be told only now, when the last bytes go out.
    if (std::fclose(f_) != 0) Fail(errno);
    f_ = nullptr;
    return !failed_;
}

bool OutputFailed() { return g_failed; }

void ResetOutputFailures() {
    g_failed = false;
    g_held.clear();
}

// Ending a hold tells the kept messages in order, then empties the list so that none is told
// twice.
void HoldOutputReports(bool hold) {
    g_hold = hold;
    if (hold) return;
    for (const std::string& text : g_held) Message(text);
    g_held.clear();
}

}  // namespace host
