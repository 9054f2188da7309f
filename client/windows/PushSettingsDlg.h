#pragma once

#include "client/core/push/PushChannel.h"
#include "client/core/push/PushSettings.h"
#include "client/windows/OkCancelDlg.h"

#include <atomic>
#include <string>
#include <thread>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// 手机推送: the services alerts are pushed to, one row each (ticked: on), the selected one's
// settings beside the list, and 测试, which sends a test message with what the fields hold now
// and shows the service's answer. Each opening reads Set/Push.ini afresh; OK writes it, and the
// next alert follows it.
class CPushSettingsDlg : public COkCancelDlg
{
public:
    CPushSettingsDlg(const std::string& programFolder, QWidget* owner);
    // A test under way is cut off.
    ~CPushSettingsDlg() override;

    void Open();
    void OnOK() override;
    // Sends the test message of the selected service on a worker.
    void OnTest();

    // The settings as the controls hold them.
    PushSettings Chosen();
    // Shows the settings of one service.
    void Select(PushKind kind);

    QListWidget* List() const { return m_list; }
    QLineEdit* UrlEdit() const { return m_url; }
    QLineEdit* KeyEdit() const { return m_key; }
    QPushButton* TestButton() const { return m_test; }
    QLabel* Answer() const { return m_answer; }
    // How long a test may take (tests shorten it).
    void SetTestTiming(const PushTiming& timing) { m_timing = timing; }

private:
    void keepFields();
    void showFields();
    void showAnswer(const PushOutcome& outcome);
    void endTest();

    std::string m_path;
    PushSettings m_settings; // as edited, the shown service's fields not yet kept
    PushKind m_shown = PushKind::DingTalk;
    PushTiming m_timing;
    QListWidget* m_list = nullptr;
    QLabel* m_urlLabel = nullptr;
    QLabel* m_keyLabel = nullptr;
    QLineEdit* m_url = nullptr;
    QLineEdit* m_key = nullptr;
    QCheckBox* m_reveal = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_test = nullptr;
    QLabel* m_answer = nullptr;
    std::thread m_tester;
    std::atomic<bool> m_stopTest{false};
};
