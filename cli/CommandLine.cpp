/*
 * Sets up a CLI11 app, turns its command line into either "go on" or an exit code, and offers
 * helpers for number ranges, terminal text and the port file. Prepare gives the app its shared
 * settings and Parse then reads the arguments. The error messages of Parse and WritePortFile pass
 * outside text through Printable, so each stays readable on a terminal.
 */
#include "cli/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#ifndef VELA_VERSION
#define VELA_VERSION "unversioned"
#endif

namespace vela::cli {

const char* const kExitCodesHelp = "exit codes: 0 success, 1 the work failed, 2 a wrong command line";

std::string Version() { return VELA_VERSION; }

// Call this before adding options: CLI11 copies option_defaults into an option at the moment it is
// added, so later changes do not reach it.
void Prepare(CLI::App& app, const std::string& footer) {
    app.set_version_flag("--version", app.get_name() + " " + Version(), "print the version and exit");
    app.footer(footer);
    // An option given twice takes the last value, as scripts that append to a command line expect.
    app.option_defaults()->always_capture_default()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.get_formatter()->column_width(32);
    app.get_formatter()->label("Usage", "usage");
}

// The lambda captures the limits and the range text by value, because the validator is used after
// this call has returned. Both limits are allowed values.
CLI::Validator Number(long long min, long long max) {
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            char* end = nullptr;
            // On overflow strtoll returns a clamped value and sets ERANGE, so an old ERANGE must
            // be cleared first.
            errno = 0;
            const long long value = std::strtoll(text.c_str(), &end, 10);
            // strtoll would skip leading blanks and read empty text as 0; this test refuses both.
            // Text such as "5-3" passes it, but strtoll stops at the minus and the end check below
            // refuses it.
            const bool digits = !text.empty() && text.find_first_not_of("+-0123456789") == std::string::npos;
            if (!digits || *end != '\0' || errno == ERANGE || value < min || value > max)
                return "needs a whole number from " + range + ", not \"" + text + "\"";
            return {};
        },
        "N in " + range);
}

std::optional<int> Parse(CLI::App& app, int argc, char** argv) {
    // CLI::Success derives from ParseError, so its handler has to come first or --help would end
    // as a usage error.
    try {
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::Success& e) {
        // --help, --help-all and --version: printed to stdout, success.
        app.exit(e, std::cout, std::cerr);
        std::cout.flush();
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        // CLI11 checks required options before it looks at what is left over:
        // an unknown option is the mistake to name, not the missing one.
        if (dynamic_cast<const CLI::RequiredError*>(&e)) {
            const std::vector<std::string> extra = app.remaining(true);
            if (!extra.empty()) what = "The following argument was not expected: " + extra.front();
        }
        std::fprintf(stderr, "%s: %s\nrun '%s --help' for the options\n", app.get_name().c_str(), Printable(what).c_str(),
                     app.get_name().c_str());
        return kExitUsage;
    }
}

// The limit counts input bytes, not output characters: with a limit of 3, "a", a newline, "b", "c"
// becomes a\x0ab... with the dots marking the cut.
std::string Printable(const std::string& text, size_t limit) {
    std::string out;
    for (size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Escaping the backslash keeps a typed \x0a distinct from an escaped newline. The unsigned
        // value matters: with a signed char, UTF-8 bytes would be negative and count as control
        // bytes.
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

bool WritePortFile(const std::string& tool, const std::string& path, int port) {
    const std::string tmp = path + ".tmp";
    errno = 0;
    bool written = false;
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (out) {
            out << port << "\n";
            // The flush brings a write error into the stream state before it is read; the block
            // then closes the file ahead of the rename.
            out.flush();
            written = static_cast<bool>(out);
        }
    }
    const int writeError = errno;
    if (!written || std::rename(tmp.c_str(), path.c_str()) != 0) {
        // A failed write reports the errno saved earlier, a failed rename the current one. It is
        // read before remove can change it, and 0 means the stream failed without giving a reason.
        const int code = written ? errno : writeError;
        std::remove(tmp.c_str());
        std::fprintf(stderr, "%s: cannot write the port file %s: %s\n", tool.c_str(), Printable(path).c_str(),
                     code ? std::strerror(code) : "write failed");
        return false;
    }
    return true;
}

} // namespace vela::cli
