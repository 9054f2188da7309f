#pragma once

#include "client/app/FrameWindows.h"
#include "client/core/alerts/MainFrameModel.h"
#include "tests/support/SilentFrame.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

// Forwards the model's page calls to the watch-list panel, as the frame's page port does.
struct ForwardingPage : IWatchListPage
{
    IWatchListPage* target = nullptr;
    std::vector<std::pair<std::string, int>> states;
    void ReloadSelfStocks(const std::string& list) override
    {
        if (target)
            target->ReloadSelfStocks(list);
    }
    void ChangeAlertState(const std::string& code, int state) override
    {
        states.emplace_back(code, state);
        if (target)
            target->ChangeAlertState(code, state);
    }
};

// The main frame as the panels see it: a real model, the command bus recorded; 10013 runs the
// reachability test and reloads the panels as the frame does.
class TestFrame : public QObject, public IMainFrameAccess
{
public:
    // `ticker`, `messages`: where the model's ticker calls and message boxes go (none:
    // dropped).
    explicit TestFrame(const std::string& folder, ITicker* ticker = nullptr,
                       IMessageBoxes* messages = nullptr);
    ~TestFrame() override;

    QObject* FrameObject() override { return this; }
    MainFrameModel& Model() override { return *m_model; }
    FrameSwitches& Switches() override { return m_switches; }
    const FrameWindows& Windows() const override { return m_windows; }
    int NetworkState() const override { return m_network; }
    void SetNetworkState(int state) override { m_network = state; }
    const std::string& ProgramFolder() const override { return m_folder; }
    const std::string& SetIniPath() const override { return m_paths.setIni; }
    void ShowWarningSetDlg(const std::string& argument) override { warnSet.push_back(argument); }

    std::vector<int> commands;
    std::vector<std::string> warnSet;
    ForwardingPage page;
    FrameWindows m_windows;

protected:
    bool event(QEvent* e) override;

private:
    std::string m_folder;
    SettingsPaths m_paths;
    SilentFrame m_silent;
    FrameSwitches m_switches;
    std::unique_ptr<MainFrameModel> m_model;
    int m_network = 0;
};
