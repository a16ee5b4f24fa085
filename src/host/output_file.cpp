// SPDX-License-Identifier: MIT
#include "host/output_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace host {

namespace {

// Shared by every OutputFile: Fail sets it and only ResetOutputFailures clears it, so opening
// another file does not wipe out an earlier failure.
bool g_failed = false;
bool g_hold = false;
std::string g_held;  // the lines told while held

}  // namespace

bool OutputFile::Open(const std::string& path) {
    Close();
    path_ = path;
    failed_ = false;
    f_ = std::fopen(path.c_str(), "wb");
    if (!f_) Fail(errno);
    return f_ != nullptr;
}

void OutputFile::Fail(int error) {
    // Only the first failure since Open is told, so a disk that fills up gives one line and not
    // one for each write.
    if (failed_) return;
    failed_ = true;
    g_failed = true;
    const std::string line = "zubi: cannot write " + path_ + ": " + std::strerror(error) + "\n";
    if (g_hold) g_held += line;
    else std::fputs(line.c_str(), stderr);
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
    // ESPIPE means that the output cannot seek, as with a pipe. The caller gets false, but the
    // file is not marked as failed.
    if (errno != ESPIPE) Fail(errno);
    return false;
}

bool OutputFile::Close() {
    // With nothing open the last outcome is answered again, so a Close after a failed Open gives
    // false.
    if (!f_) return !failed_;
    Flush();
    if (Good() && std::ferror(f_)) Fail(EIO);
    // A full disk may be told only now, when the last bytes go out.
    if (std::fclose(f_) != 0) Fail(errno);
    // fclose ends the stream even when it reports an error, so the pointer must be dropped either
    // way.
    f_ = nullptr;
    return !failed_;
}

bool OutputFailed() { return g_failed; }

void ResetOutputFailures() {
    g_failed = false;
    g_held.clear();
}

void HoldOutputReports(bool hold) {
    g_hold = hold;
    if (hold || g_held.empty()) return;
    std::fputs(g_held.c_str(), stderr);
    g_held.clear();
}

}  // namespace host
