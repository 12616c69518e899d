#pragma once
// What the player's exit status means, for scripts and CI (also in --help).
namespace vela::player {

// The app quit, or the --frames/--seconds limit was reached.
constexpr int kExitOk = 0;
// The player itself could not start: no package, no first scene, a log or
// data directory that cannot be made.
constexpr int kExitFatal = 1;
// The command line is wrong.
constexpr int kExitUsage = 2;
// The shell's boot ended with an error (Init or a stage of the boot task);
// one line on stderr names the stage and the reason.
constexpr int kExitBootFailed = 3;
// Stopped by a signal at the end of a frame: 128 + the signal's number
// (130 for SIGINT, 143 for SIGTERM).
constexpr int kExitSignalBase = 128;

} // namespace vela::player
