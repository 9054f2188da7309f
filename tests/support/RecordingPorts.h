/*
 * Test doubles for MainFrameModel's ports. Each fake turns every call it gets into one text line
 * in a CallLog shared by reference, so a test can compare the whole ordered sequence across ports.
 * FakeServer can hold completions back to act as a slow server, and FakePopups can refuse to
 * create pop-ups. RecordingFrame owns the log and every fake except the server, and bundles them
 * with a given server into MainFramePorts. ModelFixture adds a FakeServer and three settings files
 * in a temporary folder, and builds a model on them.
 */
#pragma once

#include "client/core/alerts/MainFrameModel.h"

#include "tests/support/TempFolder.h"

#include <memory>
#include <string>
#include <vector>

// Fakes of every port that write what they were asked into one shared call log, so a test
// can check both the calls and their order.
struct CallLog
{
    // Lines in the order they arrived, duplicates kept.
    std::vector<std::string> calls;
    void add(std::string call) { calls.push_back(std::move(call)); }
    // Whole-line exact match anywhere in the log; order is not checked.
    bool has(const std::string& call) const
    {
        for (const auto& c : calls)
            if (c == call)
                return true;
        return false;
    }
    void clear() { calls.clear(); }
};

// Answers at once with `accept`, or, with `defer` set, keeps each call's completion until the
// test calls answer(), as a slow server would.
struct FakeServer : IWatchListServer
{
    // Keeps the log by reference, so the CallLog must outlive the fake.
    explicit FakeServer(CallLog& log) : log(log) {}
    void ApiWriteWatchList(const std::string& list, Done done) override
    {
        log.add("write " + list);
        // Logged before completion, so the line is there even when the completion is held back.
        finish(std::move(done));
    }
    void ApiDeleteWatchList(const std::string& entry, Done done) override
    {
        log.add("delete " + entry);
        finish(std::move(done));
    }
    void finish(Done done)
    {
        if (defer)
            pending.push_back(std::move(done));
        else
            done(accept);
    }
    // Completes the oldest waiting call.
    void answer(bool ok)
    {
        // Needs at least one waiting call. The completion leaves the queue before it runs, so a
        // completion that makes another server call only appends behind the remaining ones.
        Done done = std::move(pending.front());
        pending.erase(pending.begin());
        done(ok);
    }
    CallLog& log;
    // The result given to completions that are answered at once.
    bool accept = true;
    bool defer = false;
    std::vector<Done> pending;
};

struct FakePage : IWatchListPage
{
    explicit FakePage(CallLog& log) : log(log) {}
    void ReloadSelfStocks(const std::string& list) override { log.add("reload " + list); }
    void ChangeAlertState(const std::string& code, int state) override
    {
        // For example, code "600000" with state 2 logs "state 600000 2".
        log.add("state " + code + " " + std::to_string(state));
    }
    CallLog& log;
};

struct FakeTicker : ITicker
{
    explicit FakeTicker(CallLog& log) : log(log) {}
    void AddTickerStock(const std::string& code, const std::string& name, int nTrend,
                        const std::string& price, const std::string& change) override
    {
        log.add("ticker add " + code + " " + name + " " + std::to_string(nTrend) + " " + price +
                " " + change);
    }
    void UpdateTickerStock(const std::string& code, int nTrend, const std::string& price,
                           const std::string& change) override
    {
        log.add("ticker update " + code + " " + std::to_string(nTrend) + " " + price + " " +
                change);
    }
    void RemoveTickerStock(const std::string& code) override { log.add("ticker remove " + code); }
    CallLog& log;
};

struct FakeMessages : IMessageBoxes
{
    explicit FakeMessages(CallLog& log) : log(log) {}
    void ShowMessage(const std::string& text) override { log.add("message " + text); }
    CallLog& log;
};

struct FakePopup : IAlertPopup
{
    FakePopup(CallLog& log, int id) : log(log), id(id) {}
    // Logging on destruction shows in the log when the model lets a pop-up go.
    ~FakePopup() override { log.add("popup destroyed " + std::to_string(id)); }
    void Place(int left, int top, int width, int height) override
    {
        log.add("popup place " + std::to_string(id) + " " + std::to_string(left) + "," +
                std::to_string(top) + " " + std::to_string(width) + "x" + std::to_string(height));
    }
    void SetTexts(const std::string& name, const std::string& text,
                  const std::string& time) override
    {
        log.add("popup texts " + std::to_string(id) + " " + name + " " + text + " " + time);
    }
    void ShowAndActivate() override { log.add("popup show " + std::to_string(id)); }
    CallLog& log;
    int id;
};

struct FakePopups : IPopupFactory
{
    explicit FakePopups(CallLog& log) : log(log) {}
    std::unique_ptr<IAlertPopup> CreatePopup(int nId) override
    {
        log.add("popup create " + std::to_string(nId));
        // The create call is already logged when `fail` makes it return nullptr.
        if (fail)
            return nullptr;
        return std::make_unique<FakePopup>(log, nId);
    }
    // A fixed 1280 x 990 work area, so placements in the log can be predicted.
    WorkArea QueryWorkArea() override { return {0, 0, 1280, 990}; }
    CallLog& log;
    bool fail = false;
};

struct FakeTray : ITrayFlash
{
    explicit FakeTray(CallLog& log) : log(log) {}
    void AlertsWaiting(bool waiting) override
    {
        log.add(waiting ? "tray flash" : "tray still");
        // Mirrors the last call, for tests that check the state rather than the log.
        running = waiting;
    }
    CallLog& log;
    bool running = false;
};

struct FakeSound : IAlertSound
{
    explicit FakeSound(CallLog& log) : log(log) {}
    void Play(const std::string& path) override { log.add("sound " + path); }
    CallLog& log;
};

struct FakeClock : IClock
{
    LocalTime Now() const override { return now; }
    // Tests can set this to move the clock.
    LocalTime now{2026, 3, 9, 9, 35, 12};
};

// Every port but the server faked, writing into one call log.
struct RecordingFrame
{
    // Members are built in declaration order, and `log` is declared first, so it exists before
    // each fake binds to it.
    RecordingFrame() : page(log), ticker(log), messages(log), popups(log), tray(log), sound(log) {}

    MainFramePorts Ports(IWatchListServer& server)
    {
        // The ports in the order MainFramePorts takes them; every one of them refers into this
        // object.
        return {server, page, ticker, messages, popups, tray, sound, clock};
    }

    CallLog log;
    FakePage page;
    FakeTicker ticker;
    FakeMessages messages;
    FakePopups popups;
    FakeTray tray;
    FakeSound sound;
    FakeClock clock;
};

// A model on a temporary program folder with every port faked.
struct ModelFixture : RecordingFrame
{
    // Built in declaration order, not in the order of this list. The base class (and so `log`)
    // comes first, then `dir`, `server`, `paths` and `model`. This way the files are named inside
    // an existing folder, and the model gets a server that already exists.
    ModelFixture()
        : server(log), paths{dir.file("Set.ini"), dir.file("WarnSet.ini"),
                             dir.file("SelfStock.ini")},
          model(paths, Ports(server))
    {
    }

    TempFolder dir;
    FakeServer server;
    // The Set.ini, WarnSet.ini and SelfStock.ini paths inside `dir`; none of them is created here.
    SettingsPaths paths;
    MainFrameModel model;
};
