// SPDX-License-Identifier: MIT
// One run of the program on a virtual PC built from the host options.
#pragma once

#include <string>

#include "host/options.h"

namespace host {

// Builds the machine, its devices and front end from the options, runs the
// program to its end and answers its exit code.  `entry` is the program's
// main body.
int RunSession(const Options& options, void (*entry)());

// Installs the devices of the machine that the options ask for.  Each
// family of devices has its own installer beside its device models.
void InstallVideo(machine::Machine& m, const Options& options);
void InstallSound(machine::Machine& m, const Options& options);
void InstallGamePort(machine::Machine& m, const Options& options);
// Whether the sound installed plays as it happens (an audio device or a
// MIDI port), so that emulated time must follow the host's closely.
bool SoundPlaysLive();
// The host's volume of the sound, 0 to 100 (InstallSound starts it at the
// options' --volume).  ChangeVolume moves it by `steps` tenths, within 0 to
// 100, for every machine, and answers the new volume.
int SoundVolume();
int ChangeVolume(int steps);
// Gives back what the sound installation took (audio device, synthesiser,
// MIDI port); flushes WAV and MIDI files.  Safe to call more than once.
void ShutdownSound();

// The picture as displayed, as the bytes of a PNG file (empty when there
// is no picture).
std::string PngOf(machine::Machine& m);
// Saves the picture as displayed to a PNG file.
bool SavePng(machine::Machine& m, const std::string& path);

}  // namespace host
