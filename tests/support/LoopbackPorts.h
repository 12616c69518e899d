#pragma once
// Ports on 127.0.0.1 for servers that tests and benchmarks start.
namespace vela::test {

// A loopback port that is free now (for a server started by other means; it
// may be taken before that server binds it, so starters retry).
int FreeLoopbackPort();
// True when something accepts connections on the loopback port now.
bool LoopbackPortAccepts(int port);

} // namespace vela::test
