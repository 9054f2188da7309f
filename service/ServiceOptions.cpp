/*
 * Parses the command line into ServiceConfig and supplies the usage text. Every option except
 * --help takes the next argument as its value. Each value is checked as it is read, and the first
 * bad one stops parsing with `error` set. Numbers go through ParseNumber with inclusive bounds. A
 * repeated option overwrites its earlier value, except --quote-base, which keeps one URL per
 * source name. BuiltVersion and SourceFilesDir return values fixed when the program is built.
 */
#include "service/ServiceOptions.h"

#include <cerrno>
#include <cstdlib>

namespace {

// These are the network sources only; "sim" and "auto" are accepted solely by --quotes, so
// --quote-base can name just these three.
bool IsQuoteSource(const std::string& name)
{
    return name == "tencent" || name == "eastmoney" || name == "sina";
}

// The whole text must be a base-10 integer within [low, high]; errno catches values beyond the
// range of long long. For example, "8600x" fails, and so does "70000" as a port.
bool ParseNumber(const std::string& text, long long low, long long high, long long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    out = v;
    return true;
}

} // namespace

std::string ServiceUsage()
{
    return "Usage: meridex-service [options]\n"
           "  --port N            port to listen on (default 8600; 0 picks a free one)\n"
           "  --bind ADDR         address to bind (default 127.0.0.1)\n"
           "  --data DIR          data folder, created and seeded on first start\n"
           "                      (default: service-data next to the program)\n"
           "  --files DIR         folder with pages/, site/ and data/ (default: shipped copy)\n"
           "  --updater FILE      program served as /soft/Update/Update.exe (default: Update\n"
           "                      next to the program)\n"
           "  --key-lifetime SEC  lifetime of access keys in seconds (default 43200)\n"
           "  --latest-version V  version announced by /soft/lastversion.txt\n"
           "  --packets DIR       serve the newest release packet of DIR\n"
           "                      (MERIDEX-<version>-linux-<arch>-update.sh) and announce its "
           "version\n"
           "  --seed N            seed of the quote simulator (default 20140305)\n"
           "  --clock TIME        run the clock from this China time: HH:MM[:SS] today or\n"
           "                      YYYY-MM-DD HH:MM[:SS]\n"
           "  --scenario FILE     replay timed quote changes from FILE\n"
           "  --quotes SOURCE     where quotes come from: sim (default, offline), tencent,\n"
           "                      eastmoney, sina, or auto (tencent, then eastmoney, then sina)\n"
           "  --quote-base NAME=URL\n"
           "                      base URL of a quote source (a mirror, a proxy, a test server);\n"
           "                      repeatable\n"
           "  --quote-ttl SEC     seconds a fetched quote is served before it is fetched again\n"
           "                      (default 3)\n"
           "  --write-update-key FILE\n"
           "                      write the public key that checks the update lists to FILE\n"
           "                      (the key is made in the data folder when missing) and end\n"
           "  --help              this text\n";
}

bool ParseServiceOptions(int argc, char** argv, ServiceConfig& config, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --help only sets a flag and parsing goes on, so the remaining arguments are still
        // checked.
        if (arg == "--help" || arg == "-h") {
            config.help = true;
            continue;
        }
        // An option with no argument after it fails here, before its name is checked, which is why
        // the message covers both cases: a trailing "--bogus" gets this error.
        if (i + 1 >= argc) {
            error = "missing value or unknown option: " + arg;
            return false;
        }
        // The next argument is taken as the value even when it starts with "--", so "--data
        // --port" sets the data folder to "--port".
        const std::string value = argv[++i];
        long long n = 0;
        if (arg == "--port") {
            if (!ParseNumber(value, 0, 65535, n)) {
                error = "bad port: " + value;
                return false;
            }
            config.port = static_cast<int>(n);
        } else if (arg == "--bind") {
            config.bind = value;
        } else if (arg == "--data") {
            config.dataDir = value;
        } else if (arg == "--files") {
            config.filesDir = value;
        } else if (arg == "--updater") {
            config.updaterPath = value;
        } else if (arg == "--key-lifetime") {
            if (!ParseNumber(value, 1, 365LL * 86400, n)) {
                error = "bad key lifetime: " + value;
                return false;
            }
            config.keyLifetime = static_cast<int>(n);
        } else if (arg == "--latest-version") {
            // A version may be 1 to 16 characters of digits and dots only.
            if (value.empty() || value.size() > 16 ||
                value.find_first_not_of("0123456789.") != std::string::npos) {
                error = "bad version: " + value;
                return false;
            }
            config.latestVersion = value;
        } else if (arg == "--packets") {
            config.packetsDir = value;
        } else if (arg == "--seed") {
            // The seed must lie between 0 and 2^62.
            if (!ParseNumber(value, 0, (1LL << 62), n)) {
                error = "bad seed: " + value;
                return false;
            }
            config.seed = static_cast<std::uint64_t>(n);
        } else if (arg == "--clock") {
            config.clock = value;
        } else if (arg == "--scenario") {
            config.scenarioFile = value;
        } else if (arg == "--quotes") {
            if (value != "sim" && value != "auto" && !IsQuoteSource(value)) {
                error = "bad quote source: " + value + " (sim, tencent, eastmoney, sina or auto)";
                return false;
            }
            config.quotes = value;
        } else if (arg == "--quote-base") {
            // The name is the text before the first '='. Without an '=', the URL is empty and
            // fails the scheme check.
            const auto eq = value.find('=');
            std::string name = value.substr(0, eq), url;
            if (eq != std::string::npos)
                url = value.substr(eq + 1);
            while (!url.empty() && url.back() == '/')
                url.pop_back();
            // Whitespace, '?' and '#' are refused because sources append their own path and query
            // to the base.
            if (!IsQuoteSource(name) ||
                (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) ||
                url.find_first_of(" \t\r\n?#") != std::string::npos) {
                error = "bad quote base: " + value + " (NAME=http[s]://host[:port][/path])";
                return false;
            }
            // Giving the same source name again replaces its URL.
            config.quoteBase[name] = url;
        } else if (arg == "--quote-ttl") {
            if (!ParseNumber(value, 1, 3600, n)) {
                error = "bad quote time-to-live: " + value;
                return false;
            }
            config.quoteTtlSeconds = static_cast<int>(n);
        } else if (arg == "--write-update-key") {
            config.writeUpdateKey = value;
        } else {
            error = "unknown option: " + arg;
            return false;
        }
    }
    return true;
}

std::string BuiltVersion()
{
    return MERIDEX_VERSION_TEXT;
}

std::string SourceFilesDir()
{
    return MERIDEX_SERVICE_SOURCE_DIR;
}
