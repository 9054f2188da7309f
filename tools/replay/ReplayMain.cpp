// meridex-replay: the client's alert engine on a stream of quote lines, without windows.
#include "client/adapters/PlatformAlertSound.h"
#include "client/core/alerts/MainFrameModel.h"
#include "tools/replay/ConsolePorts.h"
#include "tools/replay/ReplayOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Process exit codes: 0 when done or after --help, 1 for bad options, 2 when the program folder or
// its Set/ folder is absent, 3 when the quote input cannot be opened or reading it fails.
enum Exit
{
    kDone = 0,
    kUsage = 1,
    kNoFolder = 2,
    kUnreadable = 3,
};

// Lines handed to the engine, and '@' lines whose time did not parse.
struct Counts
{
    long lines = 0;
    long badClock = 0;
};

void warn(const std::string& text)
{
    std::fprintf(stderr, "meridex-replay: %s\n", text.c_str());
}

// Starts on the given date, or on the system clock's date when none is given, always at 09:30:00;
// replayed '@' lines change only the time of day.
LocalTime startTime(const std::string& date)
{
    LocalTime t = SystemClock().Now();
    if (!date.empty())
        ParseDate(date, t.year, t.month, t.day);
    t.hour = 9;
    t.minute = 30;
    t.second = 0;
    return t;
}

// Hands every line to the engine; after each, the console "user" opens whatever waits behind
// the tray icon and closes the pop-ups again.
bool replay(std::istream& in, MainFrameModel& model, ReplayClock& clock, Counts& counts)
{
    std::string line;
    long number = 0;
    while (std::getline(in, line)) {
        ++number;
        // One trailing carriage return is stripped, so files with CRLF line ends replay the same
        // as LF files.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines and '#' lines are skipped without being counted.
        if (line.empty() || line[0] == '#')
            continue;
        // '@HH:MM:SS' edits the clock's time in place: for "@10:15:00 rest" the clock becomes
        // 10:15:00, erase(0, 9) drops the '@' and the eight time characters, and one following
        // space goes too, leaving "rest" for the engine. A time line with nothing after it only
        // moves the clock.
        if (line[0] == '@') {
            LocalTime& t = clock.Time();
            if (!ParseClock(line.substr(1, 8), t.hour, t.minute, t.second)) {
                // A bad time skips the whole line, including any quote after it.
                warn("line " + std::to_string(number) + ": not a time \"@HH:MM:SS\", skipped");
                ++counts.badClock;
                continue;
            }
            line.erase(0, 9);
            if (!line.empty() && line[0] == ' ')
                line.erase(0, 1);
            if (line.empty())
                continue;
        }
        // Counted before the engine sees the line, so this counts taken and dropped lines alike.
        ++counts.lines;
        model.RefreshSelfStockInfo(line);
        WarningQueue& warnings = model.Warnings();
        // Plays the user clicking the flashing tray icon until nothing waits behind it, then
        // closes every open pop-up by id, so each line starts with none open.
        while (!warnings.lstWarningMsg().empty())
            warnings.OpenNextQueuedAlert();
        while (!warnings.lstWarningDlg().empty())
            warnings.ClosePopup(warnings.lstWarningDlg().front().nId);
    }
    // Reaching the end of input is success; only a stream error (badbit) counts as a failed read.
    return !in.bad();
}

// Counts '|'-separated entries: an empty list gives 0, "a|b|c" gives 3, and "a|" gives 2.
int countEntries(const std::string& list)
{
    if (list.empty())
        return 0;
    int n = 1;
    for (char c : list)
        n += c == '|';
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = ParseReplayOptions(argc, argv, error);
    if (!options) {
        warn(error);
        std::fprintf(stderr, "Try 'meridex-replay --help'.\n");
        return kUsage;
    }
    if (options->help) {
        std::fputs(kReplayUsage, stdout);
        return kDone;
    }

    std::error_code ec;
    // With an error_code no filesystem call here throws; a failed lookup makes is_directory false
    // and lands in the folder error.
    const fs::path folder = fs::absolute(options->programFolder, ec);
    if (!fs::is_directory(folder, ec)) {
        warn("program folder not found: " + options->programFolder);
        return kNoFolder;
    }
    if (!fs::is_directory(folder / "Set", ec)) {
        warn("no settings folder Set/ in " + options->programFolder);
        return kNoFolder;
    }
    const SettingsPaths paths{(folder / "Set/Set.ini").string(),
                              (folder / "Set/WarnSet.ini").string(),
                              (folder / "Set/SelfStock.ini").string()};
    // A missing settings file only warns and the replay carries on.
    for (const auto& file : {paths.setIni, paths.warnSetIni, paths.selfStockIni})
        if (!fs::exists(file, ec))
            warn("note: " + file + " is missing; its defaults apply");

    std::ifstream file;
    std::istream* in = &std::cin;
    // "-" reads standard input; any other value is opened in binary, so carriage returns reach
    // replay, which strips them.
    if (options->input != "-") {
        if (fs::is_directory(options->input, ec)) {
            warn("cannot read quote input " + options->input + ": it is a folder");
            return kUnreadable;
        }
        file.open(options->input, std::ios::binary);
        if (!file) {
            warn("cannot read quote input " + options->input + ": " + std::strerror(errno));
            return kUnreadable;
        }
        in = &file;
    }

    // One console object fills six of the eight ports; sound goes to the platform player only with
    // --sound and is otherwise logged by the console.
    ConsoleFrame console(stdout, options->verbose);
    std::unique_ptr<PlatformAlertSound> speaker;
    if (options->sound)
        speaker = std::make_unique<PlatformAlertSound>();
    IAlertSound& sound = speaker ? static_cast<IAlertSound&>(*speaker) : console;
    ReplayClock clock;
    clock.Set(startTime(options->date));

    MainFrameModel model(paths,
                         {console, console, console, console, console, console, sound, clock});
    // The notification settings load before the watch list, and an empty watch list only warns.
    model.LoadNotificationSettings(folder.string());
    model.LoadSelfStocks();
    if (model.SelfStocks().empty())
        warn("note: the watch list is empty, so every quote line is dropped");

    // Icon check 1 means alerts wait behind the tray icon; sound counts as on only with sound
    // check 1 and a non-empty sound path.
    if (options->stats)
        std::printf(
            "watch list: %d entries; alerts %s, sound %s\n--\n", countEntries(model.SelfStocks()),
            model.Warnings().IconCheck() == 1 ? "queued behind the tray icon" : "shown at once",
            model.SoundCheck() == 1 && !model.Warnings().SoundPath().empty()
                ? (options->sound ? "played" : "on (--sound plays it)")
                : "off");

    Counts counts;
    const bool readAll = replay(*in, model, clock, counts);
    // Waits for queued sounds to finish so playback completes before the program returns.
    if (speaker) {
        speaker->Player().WaitUntilIdle();
        if (speaker->Player().LastResult() == PlaybackResult::DeviceUnavailable)
            warn("note: no sound device could be opened, so the alerts stayed silent");
    }
    // Flushed so the alert lines come out before the summary and any warning on stderr.
    std::fflush(stdout);
    if (options->stats) {
        std::printf("--\n");
        // Dropped is lines minus quotes taken: 120 lines with 100 ticker adds or updates gives 20
        // dropped.
        std::printf("lines processed: %ld (%ld quotes taken, %ld dropped)\n", counts.lines,
                    console.QuotesTaken(), counts.lines - console.QuotesTaken());
        std::printf("alerts fired:    %d\n", console.AlertsShown());
        std::printf("stocks quoted:   %zu of %d watch-list entries\n", model.lstSelfStocks().size(),
                    countEntries(model.SelfStocks()));
        if (counts.badClock)
            std::printf("bad clock lines: %ld\n", counts.badClock);
    }
    // A failed read still prints the summary first, then exits with 3.
    if (!readAll) {
        warn("reading the quote input failed after " + std::to_string(counts.lines) + " lines");
        return kUnreadable;
    }
    return kDone;
}
