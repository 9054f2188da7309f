#pragma once

#include "client/app/FrameWindows.h"
#include "client/core/alerts/AlertHistory.h"
#include "client/windows/SkinDlg.h"

#include <QDate>

#include <functional>
#include <string>
#include <vector>

class QDateEdit;
class QLabel;
class QTableWidget;
class CLinkFontCtrl;

// 预警记录: the alerts of one day, newest first, read from the history on its worker. A day
// picker chooses the day (today when the window opens); a double click on a row shows the
// stock in the diagnosis panel; 导出CSV saves the day's list for a spreadsheet.
class CAlertHistoryDlg : public CSkinDlg, public IFrameDialog
{
public:
    using ShowStock = std::function<void(const std::string& code)>;
    using Today = std::function<QDate()>;
    // Asks where to save; empty: the user cancelled.
    using ChooseFile = std::function<QString(const QString& suggested)>;

    CAlertHistoryDlg(const std::string& programFolder, AlertHistory& history, Today today,
                     ShowStock showStock, QWidget* owner);

    QWidget* Widget() override { return this; }
    // Today's alerts, on top.
    void ShowAgain() override;

    void ShowDay(const QDate& day);
    // Saves the list shown now; false (with a message) when the file could not be written.
    bool ExportCsv();
    void SetFileChooser(ChooseFile choose) { m_choose = std::move(choose); }

    QTableWidget* Table() const { return m_table; }
    QDateEdit* DayPicker() const { return m_day; }
    const std::vector<AlertRecord>& Shown() const { return m_records; }
    // Answers of the worker that have not arrived yet.
    int Waiting() const { return m_waiting; }
    QString Status() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fill(int request, std::vector<AlertRecord> records, bool ok);

    AlertHistory& m_history;
    Today m_today;
    ShowStock m_showStock;
    ChooseFile m_choose;
    QDateEdit* m_day = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_status = nullptr;
    std::vector<AlertRecord> m_records;
    int m_request = 0; // only the newest request's answer is shown
    int m_waiting = 0;
    bool m_failed = false;
};
