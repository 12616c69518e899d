#pragma once
// The end of the engine's threads. ShutdownThreads() stops every thread the
// engine started and waits for each, in this order:
//   1. the network thread (libcurl transfers): it hands the end of every
//      transfer to the file workers, so it stops while they still take work;
//   2. the I/O thread (Asio sockets);
//   3. the file workers: they take no new work, drop the jobs that have not
//      started (as a kill at that moment would) and finish the running ones;
//   4. threads whose handle was dropped on their own thread.
// What these threads posted to MainThreadQueue stays there unrun.
//
//   engine::ShutdownThreads(); // the player, before it returns
//
// It also runs at exit, so a program that never calls it leaves nothing
// running either. A facility used afterwards starts its thread again, and the
// next call (at exit, say) stops it. Main thread, or any thread but those it
// stops.
#include <vector>

namespace engine {

// The steps, in the order they run.
enum class ShutdownStep { NetworkThread, IoThread, FileWorkers };

const char* ShutdownStepName(ShutdownStep step);

// Runs every step that has something to stop; returns those, in order.
std::vector<ShutdownStep> ShutdownThreads();

namespace detail {
// Sets what stops a step's threads: `stop` returns whether it had any to
// stop. The facility sets it when it starts its first thread.
void SetShutdownStep(ShutdownStep step, bool (*stop)());
} // namespace detail

} // namespace engine
