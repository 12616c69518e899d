// gameserver: the sample game's lobby, on loopback, for development and tests.
// Messages are length-prefixed: a 4-byte big-endian length, then that many
// bytes of text in the game's record format ("kind;field;field").
//   login;<protocol>;<device id>;<resource version>  ->  welcome;<resource version>
//   chat;<text>                                       ->  chat;<text> (echoed)
//   anything else                                     ->  error;unknown message
// Every message is logged on one line to stdout, control characters escaped.
#include <asio.hpp>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

constexpr uint32_t kMaxMessage = 64 * 1024;

const char* kUsage =
    "usage: gameserver [--host 127.0.0.1] [--port N] [--port-file PATH]\n"
    "  --port N        0 (default) picks a free port; --port-file receives the port chosen\n"
    "exit codes: 0 stopped by a signal, 1 could not listen, 2 bad arguments\n";

// Text from a client, safe for one log line.
std::string Escaped(const std::string& text, size_t limit = 200) {
    std::string out;
    for (size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

std::string Field(const std::string& record, size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        start = record.find(';', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    return record.substr(start, record.find(';', start) - start);
}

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

asio::awaitable<void> Serve(asio::ip::tcp::socket socket) {
    const std::string peer = socket.remote_endpoint().address().to_string() + ":" + std::to_string(socket.remote_endpoint().port());
    Log("connect " + peer);
    try {
        for (;;) {
            uint8_t header[4];
            co_await asio::async_read(socket, asio::buffer(header), asio::use_awaitable);
            const uint32_t length = uint32_t{header[0]} << 24 | uint32_t{header[1]} << 16 | uint32_t{header[2]} << 8 | header[3];
            if (length > kMaxMessage) {
                Log("refused " + peer + ": a message of " + std::to_string(length) + " bytes (the limit is " + std::to_string(kMaxMessage) + ")");
                break;
            }
            std::string message(length, '\0');
            co_await asio::async_read(socket, asio::buffer(message), asio::use_awaitable);
            const std::string answer = Answer(message);
            Log("recv " + peer + " " + Escaped(message) + " -> " + Escaped(answer));
            const uint32_t n = static_cast<uint32_t>(answer.size());
            const uint8_t out[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
            std::array<asio::const_buffer, 2> frame = {asio::buffer(out), asio::buffer(answer)};
            co_await asio::async_write(socket, frame, asio::use_awaitable);
        }
    } catch (const std::system_error& e) {
        if (e.code() != asio::error::eof) Log("error " + peer + ": " + e.code().message());
    }
    Log("close " + peer);
}

asio::awaitable<void> Listen(asio::ip::tcp::acceptor acceptor) {
    for (;;) {
        asio::ip::tcp::socket socket = co_await acceptor.async_accept(asio::use_awaitable);
        socket.set_option(asio::ip::tcp::no_delay(true));
        asio::co_spawn(acceptor.get_executor(), Serve(std::move(socket)), asio::detached);
    }
}

bool ParsePort(const std::string& text, uint16_t& port) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long value = std::stoul(text);
    if (value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", portFile;
    uint16_t port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "gameserver: unknown argument or missing value: %s\n%s", Escaped(a).c_str(), kUsage);
            return 2;
        }
        const std::string value = argv[++i];
        if (a == "--host") host = value;
        else if (a == "--port-file") portFile = value;
        else if (a == "--port") {
            if (!ParsePort(value, port)) {
                std::fprintf(stderr, "gameserver: --port must be a number from 0 to 65535, not '%s'\n", Escaped(value).c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "gameserver: unknown argument: %s\n%s", Escaped(a).c_str(), kUsage);
            return 2;
        }
    }

    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io);
    try {
        const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(host), port);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "gameserver: cannot listen on %s:%u: %s\n", Escaped(host).c_str(), unsigned(port), e.code().message().c_str());
        return 1;
    }
    const uint16_t bound = acceptor.local_endpoint().port();
    if (!portFile.empty()) {
        const std::string tmp = portFile + ".tmp";
        std::ofstream(tmp) << bound << "\n";
        std::rename(tmp.c_str(), portFile.c_str());
    }
    Log("gameserver listening on " + host + ":" + std::to_string(bound));

    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](std::error_code, int) {
        Log("gameserver stopped");
        io.stop();
    });
    asio::co_spawn(io, Listen(std::move(acceptor)), asio::detached);
    io.run();
    return 0;
}
