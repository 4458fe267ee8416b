// Parsing of the shard's options.
#include "CommandLine.h"

#include "Listener.h"

#include <cstdlib>

namespace shard {

namespace {

// Takes decimal digits only, with no sign, spaces or empty text, and at most ten digits before the
// comparison with max. Example: "65536" with max 65535 fails, "0" passes, "+5" fails.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& out) {
    if (text.empty() || text.size() > 10) return false;
    unsigned long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned long>(c - '0');
    }
    if (v > max) return false;
    out = v;
    return true;
}

}  // namespace

std::string UsageText() {
    return "usage: zn-shard [options]\n"
           "  --bind ADDR             address of both listeners (default 127.0.0.1)\n"
           "  --game-bind ADDR        address of the game listener (default: the --bind address)\n"
           "  --login-port N          login server port (default 2593; 0 picks a free one)\n"
           "  --game-port N           game server port (default 2594; 0 picks a free one)\n"
           "  --relay-address ADDR    address named in the relay (default: the game listener's)\n"
           "  --relay-port N          port named in the relay (default: the game port)\n"
           "  --accounts FILE         account file (default: accounts.cfg in the data folder)\n"
           "  --data DIR              data folder\n"
           "  --log FILE|stderr       where the log goes (default stderr)\n"
           "  --idle-timeout SECONDS  drop a silent client after this long (default 180)\n"
           "  --linger SECONDS        keep a character in the world after its client left (default 0)\n"
           "  --world FILE            scenario of the world around the player (default: the built-in one)\n"
           "  --world-tick-ms N       milliseconds between two steps of the world (default 1000)\n"
           "  --create-account NAME PASSWORD  add an account (or set its password) and exit;\n"
           "                          PASSWORD \"-\" reads it from standard input\n"
           "  --block-account NAME    block an account and exit\n";
}

// Options are processed left to right, so a repeated option keeps its last value; the first error
// stops parsing and fills error.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        // The helpers capture i and opt by reference: value consumes the next argument by
        // advancing i, and every message names the option being parsed.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                error = opt + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        auto number = [&](unsigned long max, unsigned long& v) {
            std::string text;
            if (!value(text)) return false;
            if (!ParseNumber(text, max, v)) {
                error = opt + ": bad number '" + text + "'";
                return false;
            }
            return true;
        };
        auto address = [&](uint32_t& a) {
            std::string text;
            if (!value(text)) return false;
            if (!ParseAddress(text, a)) {
                error = opt + ": bad IPv4 address '" + text + "'";
                return false;
            }
            return true;
        };
        // n is shared by all the numeric options and only read right after number succeeds.
        unsigned long n = 0;
        if (opt == "--help" || opt == "-h") {
            out.help = true;
        } else if (opt == "--bind") {
            if (!address(out.settings.bindAddress)) return false;
        } else if (opt == "--game-bind") {
            if (!address(out.settings.gameBindAddress)) return false;
        } else if (opt == "--login-port") {
            if (!number(65535, n)) return false;
            out.settings.loginPort = static_cast<uint16_t>(n);
        } else if (opt == "--game-port") {
            if (!number(65535, n)) return false;
            out.settings.gamePort = static_cast<uint16_t>(n);
        } else if (opt == "--relay-address") {
            if (!address(out.settings.relayAddress)) return false;
        } else if (opt == "--relay-port") {
            if (!number(65535, n)) return false;
            out.settings.relayPort = static_cast<uint16_t>(n);
        } else if (opt == "--accounts") {
            if (!value(out.accountsPath)) return false;
        } else if (opt == "--data") {
            if (!value(out.dataDir)) return false;
        } else if (opt == "--log") {
            if (!value(out.logPath)) return false;
        } else if (opt == "--idle-timeout") {
            // The idle timeout is 1 to 86400 seconds and is stored in milliseconds, so 180 becomes
            // 180000.
            if (!number(86400, n)) return false;
            if (n == 0) {
                error = "--idle-timeout must be at least 1 second";
                return false;
            }
            out.settings.idleLimitMs = n * 1000;
        } else if (opt == "--linger") {
            // Unlike the idle timeout, a linger of 0 is accepted.
            if (!number(86400, n)) return false;
            out.settings.lingerMs = n * 1000;
        } else if (opt == "--world") {
            if (!value(out.worldPath)) return false;
        } else if (opt == "--world-tick-ms") {
            // The tick is 1 to 3600000 ms, at most one hour.
            if (!number(3600000, n)) return false;
            if (n == 0) {
                error = "--world-tick-ms must be at least 1";
                return false;
            }
            out.settings.worldTickMs = n;
        } else if (opt == "--create-account") {
            // Two values are consumed; the password "-" is kept as text here and not read from
            // standard input.
            if (!value(out.accountName) || !value(out.accountPassword)) return false;
            out.createAccount = true;
        } else if (opt == "--block-account") {
            if (!value(out.accountName)) return false;
            out.blockAccount = true;
        } else {
            error = "unknown option '" + opt + "'";
            return false;
        }
    }
    // A game bind address of 0 stands for the --bind address. Port 0 picks a free port and is
    // exempt; example: --login-port 3000 --game-port 3000 with no --game-bind is refused, while
    // the same ports with a different --game-bind are accepted.
    bool sameAddress = out.settings.gameBindAddress == 0 || out.settings.gameBindAddress == out.settings.bindAddress;
    if (sameAddress && out.settings.gamePort != 0 && out.settings.gamePort == out.settings.loginPort) {
        error = "the login and game ports must differ";
        return false;
    }
    return true;
}

// An explicit --accounts wins, then accounts.cfg inside --data, then accounts.cfg in the current
// folder.
std::string AccountsPath(const CommandLine& cl) {
    if (!cl.accountsPath.empty()) return cl.accountsPath;
    if (!cl.dataDir.empty()) return cl.dataDir + "/accounts.cfg";
    return "accounts.cfg";
}

}  // namespace shard
