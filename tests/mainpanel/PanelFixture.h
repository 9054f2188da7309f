#pragma once

#include "client/api/LoginApi.h"
#include "client/api/LoginState.h"
#include "client/app/FrameWindows.h"
#include "client/core/alerts/MainFrameModel.h"
#include "client/windows/BriefDlg.h"
#include "client/windows/LoginDlg.h"

#include "tests/support/SilentFrame.h"

#include "WindowFixture.h"

// The main frame as the panel sees it: a program folder, a model on silent ports and a
// recorder of the commands the panel posts.
class FakeFrame : public IMainFrameAccess
{
public:
    explicit FakeFrame(const std::string& folder)
        : m_folder(folder), m_setIni(folder + "/Set/Set.ini"),
          m_model({m_setIni, folder + "/Set/WarnSet.ini", folder + "/Set/SelfStock.ini"},
                  m_silent.Ports())
    {
    }
    QObject* FrameObject() override { return &commands; }
    MainFrameModel& Model() override { return m_model; }
    FrameSwitches& Switches() override { return m_switches; }
    const FrameWindows& Windows() const override { return m_windows; }
    int NetworkState() const override { return 0; }
    void SetNetworkState(int) override {}
    const std::string& ProgramFolder() const override { return m_folder; }
    const std::string& SetIniPath() const override { return m_setIni; }
    void ShowWarningSetDlg(const std::string&) override {}

    bool posted(int code) const { return commands.has(FrameMessage::CommandBus, code); }
    QString text(int code) const
    {
        for (const auto& m : commands.messages)
            if (m.message == FrameMessage::CommandBus && m.code == code)
                return m.text;
        return {};
    }

    MessageRecorder commands;

private:
    std::string m_folder;
    std::string m_setIni;
    SilentFrame m_silent;
    MainFrameModel m_model;
    FrameSwitches m_switches;
    FrameWindows m_windows;
};

// A main panel created as the frame creates it, without network (the pages stay empty).
class PanelTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        frame = std::make_unique<FakeFrame>(folder());
        panel = std::make_unique<CBriefDlg>(*frame, nullptr);
        panel->Create(0);
        panel->PlaceAt(900, 10);
    }
    void TearDown() override
    {
        panel.reset();
        frame.reset();
        ClearLogin();
        WindowTest::TearDown();
    }
    // Logs in as `user` directly, as the login dialog's worker does.
    void logIn(const std::string& user)
    {
        ApiContext api;
        api.programFolder = folder();
        std::string error;
        SetLoginUser(user, "meridex");
        ASSERT_EQ(ApiLogin(user, "meridex", "", error, api), 1) << error;
    }
    // The watch-list page reports its load: with a login held, the login completes.
    void completeLogin()
    {
        panel->OnPanelMessage(Command::LoginCompleted);
        ASSERT_TRUE(PumpUntil([&] { return frame->posted(Command::LoginCompleted); }));
    }

    std::unique_ptr<FakeFrame> frame;
    std::unique_ptr<CBriefDlg> panel;
};
