/*
 * Loads a timed script of quote overrides and replays it against the simulator as the service
 * clock reaches each step. parse turns each line that is neither blank nor a comment into a Step:
 * a time, a key, and either a clear or four values, where "-" leaves a value unset. It rejects the
 * whole text at the first bad line, then sorts the steps by time. applyDue moves m_next forward,
 * so each step is applied once; a later parse starts the replay over from the first step. Both
 * methods hold m_mutex, so a reload cannot interleave with a replay.
 */
#include "service/ScenarioFile.h"

#include "base/files/AtomicFile.h"
#include "service/ServiceClock.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// "-" counts as success and leaves `out` as it was, so that value stays unset; any other text must
// be entirely a finite number, so "1.5x", "inf" and "nan" fail.
bool ParseValue(const std::string& text, std::optional<double>& out)
{
    if (text == "-")
        return true;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || errno != 0 || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// "+N" means N seconds after `start`, from 0 up to 7 days: "+90" gives start + 90, while "+" alone
// or "+-5" fail. Any other text goes to ServiceClock::parse with `start` as today.
bool ParseWhen(const std::string& text, std::time_t start, std::time_t& out)
{
    if (!text.empty() && text[0] == '+') {
        char* end = nullptr;
        const long long secs = std::strtoll(text.c_str() + 1, &end, 10);
        if (text.size() < 2 || *end != '\0' || secs < 0 || secs > 7LL * 86400)
            return false;
        out = start + static_cast<std::time_t>(secs);
        return true;
    }
    return ServiceClock::parse(text, start, out);
}

} // namespace

bool ScenarioFile::load(const std::string& path, std::time_t start, std::string& error)
{
    std::string text;
    if (!ReadWholeFile(path, text)) {
        error = "cannot read scenario " + path;
        return false;
    }
    return parse(text, start, error);
}

bool ScenarioFile::parse(const std::string& text, std::time_t start, std::string& error)
{
    std::vector<Step> steps;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        // Skipped lines still advance `number`, so an error names the line as it is counted in the
        // file.
        if (w.empty() || w[0][0] == '#')
            continue;
        Step step;
        // Two forms are accepted: "WHEN KEY clear" (three words) or "WHEN KEY price change
        // volumeRatio turnover" (six words). The key "all" is allowed only with clear, and it then
        // drops every override.
        bool ok = w.size() >= 3 && ParseWhen(w[0], start, step.at);
        if (ok) {
            step.key = w[1];
            if (w.size() == 3 && w[2] == "clear")
                step.clear = true;
            else
                ok = w.size() == 6 && ParseValue(w[2], step.values.price) &&
                     ParseValue(w[3], step.values.change) &&
                     ParseValue(w[4], step.values.volumeRatio) &&
                     ParseValue(w[5], step.values.turnover) && step.key != "all";
        }
        if (!ok) {
            error = "scenario line " + std::to_string(number) + " is not understood: " + line;
            return false;
        }
        steps.push_back(std::move(step));
    }
    // The stable sort keeps file order among equal times, so "clear" followed by a new value at
    // the same instant applies in the order written.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Step& a, const Step& b) { return a.at < b.at; });
    // The old script is replaced only after the whole text has parsed, so a failed reload leaves
    // the running script untouched.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_steps = std::move(steps);
    m_next = 0;
    return true;
}

void ScenarioFile::applyDue(std::time_t now, QuoteSimulator& simulator)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // One call applies every step that has come due, in order, so a clock that jumps ahead catches
    // up; moving the clock back does not replay steps already passed.
    for (; m_next < m_steps.size() && m_steps[m_next].at <= now; ++m_next) {
        const Step& s = m_steps[m_next];
        if (s.clear && s.key == "all")
            simulator.clearOverrides();
        else if (s.clear)
            simulator.clearOverride(s.key);
        else
            simulator.setOverride(s.key, s.values);
    }
}
