// SPDX-License-Identifier: MIT
// The files the host writes for the user: the recorded script, the port
// trace, the snapshots, the WAV file and the raw MIDI file.  A failure to
// open, write or close one is told once on standard error, naming the file;
// the run goes on without it and ends with kOutputFailedExit.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace host {

// The exit code of a run in which an output file could not be written
// (whatever the program's own end was).
inline constexpr int kOutputFailedExit = 74;

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Close(); }

    // Creates (or empties) the file; false, once told, when it cannot be.
    bool Open(const std::string& path);
    // Whether the file is open and nothing has failed yet: what is written
    // after a failure is dropped.
    bool Good() const { return f_ != nullptr && !failed_; }
    void Write(const void* data, size_t bytes);
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Put(unsigned char byte);
    // Hands everything written so far to the system.
    void Flush();
    // Goes back to `offset` to write there again; false where the file
    // cannot be rewound (a pipe or a terminal, which is no failure).
    bool Rewind(long offset);
    // Closes the file; false when it or anything before failed.
    bool Close();

private:
    void Fail(int error);

    FILE* f_ = nullptr;
    std::string path_;
    bool failed_ = false;
};

// Whether any output file of this run has failed.
bool OutputFailed();
// Forgets the failures told so far (at the start of a run).
void ResetOutputFailures();
// While a front end shows the picture, a line on the terminal would be lost
// under it: failures are then told when the hold ends.
void HoldOutputReports(bool hold);

}  // namespace host
