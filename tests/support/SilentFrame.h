/*
 * Implements every alert port in one object whose methods do nothing or give fixed answers: writes
 * and deletes succeed, the work area is 1920 x 1050 and the clock stands still. Ports() hands out
 * this same object for every port, so it must outlive any model built on it. Only CreatePopup
 * makes something: a new Popup on each call, owned by the caller.
 */
#pragma once

#include "client/core/alerts/AlertPorts.h"

#include <memory>

// Every port, doing nothing: the engine alone, for measuring and fuzzing it. Pop-ups are
// real objects, so their list fills and empties as in the client.
class SilentFrame : public ImmediateWatchListServer,
                    public IWatchListPage,
                    public ITicker,
                    public IMessageBoxes,
                    public IPopupFactory,
                    public ITrayFlash,
                    public IAlertSound,
                    public IClock
{
public:
    bool WriteWatchList(const std::string&) override { return true; }
    bool DeleteWatchList(const std::string&) override { return true; }
    void ReloadSelfStocks(const std::string&) override {}
    void ChangeAlertState(const std::string&, int) override {}
    void AddTickerStock(const std::string&, const std::string&, int, const std::string&,
                        const std::string&) override
    {
    }
    void UpdateTickerStock(const std::string&, int, const std::string&, const std::string&) override
    {
    }
    void RemoveTickerStock(const std::string&) override {}
    void ShowMessage(const std::string&) override {}
    // A real object each time, so the engine's list of pop-ups grows and is destroyed as in the
    // client.
    std::unique_ptr<IAlertPopup> CreatePopup(int) override { return std::make_unique<Popup>(); }
    WorkArea QueryWorkArea() override { return {0, 0, 1920, 1050}; }
    void AlertsWaiting(bool) override {}
    void Play(const std::string&) override {}
    // Every call returns the same moment, so the results do not depend on when the run takes
    // place.
    LocalTime Now() const override { return {2026, 3, 9, 10, 0, 0}; }

    MainFramePorts Ports() { return {*this, *this, *this, *this, *this, *this, *this, *this}; }

private:
    struct Popup : IAlertPopup
    {
        void Place(int, int, int, int) override {}
        void SetTexts(const std::string&, const std::string&, const std::string&) override {}
        void ShowAndActivate() override {}
    };
};
