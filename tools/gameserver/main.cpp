// gameserver: the sample game's lobby, on loopback, for development and tests.
// Messages are length-prefixed: a 4-byte big-endian length, then that many
// bytes of text in the game's record format ("kind;field;field").
//   login;<protocol>;<device id>;<resource version>  ->  welcome;<resource version>
//   chat;<text>                                       ->  chat;<text> (echoed)
//   anything else                                     ->  error;unknown message
// Every message is logged on one line to stdout, control characters escaped.
#include "cli/CommandLine.h"

#include <asio.hpp>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

constexpr uint32_t kMaxMessage = 64 * 1024;

// Skips `index` separators, then takes the text up to the next one. For "login;1;abc;1.0" and
// index 3, start moves to 6, 8 and 12, giving "1.0". In the last field find returns npos, and
// substr clamps the huge count to the end of the record. A missing field looks the same as an
// empty one.
std::string Field(const std::string& record, size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        start = record.find(';', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    return record.substr(start, record.find(';', start) - start);
}

// A login with too few fields still gets "welcome;" with nothing after it. A chat record goes back
// whole, so semicolons inside its text survive.
std::string Answer(const std::string& message) {
    const std::string kind = Field(message, 0);
    if (kind == "login") return "welcome;" + Field(message, 3);
    if (kind == "chat") return message;
    return "error;unknown message";
}

void Log(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Serves one connection until the peer closes it, an error occurs or a message is too long. The
// coroutine owns the socket, so finishing closes it.
asio::awaitable<void> Serve(asio::ip::tcp::socket socket) {
    const std::string peer = socket.remote_endpoint().address().to_string() + ":" + std::to_string(socket.remote_endpoint().port());
    Log("connect " + peer);
    try {
        for (;;) {
            uint8_t header[4];
            co_await asio::async_read(socket, asio::buffer(header), asio::use_awaitable);
            // Each byte is widened before the shift; the bytes 0, 0, 1, 2 give 256 + 2 = 258.
            const uint32_t length = uint32_t{header[0]} << 24 | uint32_t{header[1]} << 16 | uint32_t{header[2]} << 8 | header[3];
            // Checked before the buffer is allocated, so the peer cannot make it larger than the
            // limit; exactly 65536 bytes still pass. The refused body stays unread, so the next
            // header could not be found and the connection has to end.
            if (length > kMaxMessage) {
                Log("refused " + peer + ": a message of " + std::to_string(length) + " bytes (the limit is " + std::to_string(kMaxMessage) + ")");
                break;
            }
            // A length of zero gives an empty message, which is answered as an unknown one.
            std::string message(length, '\0');
            co_await asio::async_read(socket, asio::buffer(message), asio::use_awaitable);
            const std::string answer = Answer(message);
            Log("recv " + peer + " " + vela::cli::Printable(message, 200) + " -> " + vela::cli::Printable(answer, 200));
            const uint32_t n = static_cast<uint32_t>(answer.size());
            const uint8_t out[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
            // Header and text go out as one gathered write. The buffers only point at `out` and
            // `answer`, which must stay alive until the write completes.
            std::array<asio::const_buffer, 2> frame = {asio::buffer(out), asio::buffer(answer)};
            co_await asio::async_write(socket, frame, asio::use_awaitable);
        }
    } catch (const std::system_error& e) {
        // End of file is how a peer normally leaves, so it gets just the close line below, even
        // when it falls inside a message.
        if (e.code() != asio::error::eof) Log("error " + peer + ": " + e.code().message());
    }
    Log("close " + peer);
}

asio::awaitable<void> Listen(asio::ip::tcp::acceptor acceptor) {
    for (;;) {
        asio::ip::tcp::socket socket = co_await acceptor.async_accept(asio::use_awaitable);
        socket.set_option(asio::ip::tcp::no_delay(true));
        // Each connection runs as its own coroutine, so accepting goes on at once. Only main runs
        // the io_context, so the coroutines share one thread and Log needs no lock.
        asio::co_spawn(acceptor.get_executor(), Serve(std::move(socket)), asio::detached);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", portFile;
    uint16_t port = 0;
    CLI::App app("The sample game's lobby, on loopback, for development and tests: length-prefixed\n"
                 "records (login, chat), every message logged on one line to stdout.",
                 "gameserver");
    vela::cli::Prepare(app, "exit codes: 0 stopped by a signal, 1 could not listen, 2 a wrong command line");
    app.add_option("--host", host, "address to listen on")->type_name("ADDRESS");
    app.add_option("--port", port, "port to listen on; 0 picks a free one")->check(vela::cli::Number(0, 65535));
    app.add_option("--port-file", portFile, "file that receives the port listened on")->type_name("FILE");
    if (auto exit = vela::cli::Parse(app, argc, argv)) return *exit;

    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io);
    try {
        const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(host), port);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "gameserver: cannot listen on %s:%u: %s\n", vela::cli::Printable(host).c_str(), unsigned(port), e.code().message().c_str());
        return vela::cli::kExitFailed;
    }
    const uint16_t bound = acceptor.local_endpoint().port();
    if (!portFile.empty() && !vela::cli::WritePortFile("gameserver", portFile, bound)) return vela::cli::kExitFailed;
    Log("gameserver listening on " + host + ":" + std::to_string(bound));

    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](std::error_code, int) {
        Log("gameserver stopped");
        io.stop();
    });
    asio::co_spawn(io, Listen(std::move(acceptor)), asio::detached);
    io.run();
    return vela::cli::kExitOk;
}
