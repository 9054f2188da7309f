#pragma once

#include "client/web/DiagnStockDlg.h"
#include "client/web/ImpIDispatch.h"
#include "client/web/SelfStocksDlg.h"
#include "client/web/StarStocksDlg.h"
#include "client/windows/BriefDlg.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/web/TestFrame.h"

#include <QObject>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWebPanel;

// Waits for `done` while the event loop runs; false after `ms`.
bool WaitFor(const std::function<bool()>& done, int ms = 20000);
// The value of `script` in the panel's page (null after a time-out).
QVariant Js(CWebPanel& panel, const QString& script);

// A program folder pointing at a running service, the frame, the bridge and the main panel.
class WebTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the program folder for a service base URL.
    void WriteSettings(const std::string& base);
    // Creates the main panel with the network flag, as the frame does at start-up.
    void CreatePanel(int networkFlag);
    // All three pages loaded after ReloadAllPanels.
    void LoadAllPages();
    bool WaitLoaded(CWebPanel& panel, int loadsBefore = 0);
    // The three panels: watch list, ranking, diagnosis.
    std::vector<CWebPanel*> Panels();
    // Count of completed loads of a panel since its creation.
    int Loads(CWebPanel& panel) const;

    std::unique_ptr<ServiceProcess> m_service;
    TempFolder m_folder;
    std::unique_ptr<TestFrame> m_frame;
    CImpIDispatch m_bridge;
    std::unique_ptr<CBriefDlg> m_brief;
    std::vector<std::pair<CWebPanel*, std::shared_ptr<int>>> m_loads;
};
