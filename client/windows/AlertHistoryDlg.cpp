/*
 * Shows one day's alert records in a seven-column table, with a date picker, a status line, a CSV
 * export link and a close button. ShowDay asks AlertHistory for a day. The answer is posted back
 * to the GUI thread, and fill keeps only the newest request. A double-click passes the row's code
 * to showStock. Escape and the close box only hide the dialog. ShowAgain moves to today and reads
 * it afresh.
 */
#include "client/windows/AlertHistoryDlg.h"

#include "base/files/AtomicFile.h"
#include "client/app/AppMessageBox.h"
#include "controls/ImgBut.h"
#include "controls/LinkFontCtrl.h"
#include "controls/NewBitComboBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>

namespace {

constexpr int kWidth = 560;
constexpr int kHeight = 440;
constexpr int kCloseId = 10311;

const char* const kColumns[] = {"时间", "代码", "名称", "预警内容", "价格", "涨跌幅", "提醒方式"};
// The last column takes the rest: how an alert went out, failed pushes with the answer.
const int kColumnWidths[] = {64, 56, 72, 128, 54, 60, 100};

QString skin(const std::string& folder, const char* name)
{
    return QString::fromStdString(folder) + QStringLiteral("/skin/") + QLatin1String(name);
}

QString chooseWithDialog(QWidget* parent, const QString& suggested)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("导出预警记录"), suggested,
                                        QStringLiteral("CSV 文件 (*.csv)"));
}

} // namespace

CAlertHistoryDlg::CAlertHistoryDlg(const std::string& programFolder, AlertHistory& history,
                                   Today today, ShowStock showStock, QWidget* owner)
    : CSkinDlg(owner, skin(programFolder, "AlertHistoryBack.bmp")), m_history(history),
      m_today(std::move(today)), m_showStock(std::move(showStock))
{
    setObjectName(QStringLiteral("AlertHistoryDlg"));
    setWindowTitle(QStringLiteral("预警记录"));
    setFont(CNewBitComboBox::BoxFont());
    // Chooses the export path; an empty answer means no export.
    m_choose = [this](const QString& suggested) { return chooseWithDialog(this, suggested); };

    m_day = new QDateEdit(this);
    m_day->setGeometry(54, 40, 120, 22);
    m_day->setCalendarPopup(true);
    m_day->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Every date change starts a query for that day.
    connect(m_day, &QDateEdit::dateChanged, this, [this](const QDate& d) { ShowDay(d); });

    auto* exportLink = new CLinkFontCtrl(this);
    exportLink->Create(this, QRect(kWidth - 90, 42, 76, 18), 10312);
    exportLink->SetText(QStringLiteral("导出CSV"));
    exportLink->SetHeight(13);
    exportLink->SetColour(QColor(0, 102, 255));
    // This target is never opened: the opener below replaces the default, so any click runs
    // ExportCsv.
    exportLink->SetTarget(QStringLiteral("meridex:export"));
    exportLink->SetOpener([this](const QUrl&) {
        ExportCsv();
        return true;
    });

    m_table = new QTableWidget(0, 7, this);
    m_table->setGeometry(10, 70, 540, 328);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(22);
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < 7; ++c) {
        m_table->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(kColumns[c])));
        m_table->setColumnWidth(c, kColumnWidths[c]);
    }
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // The row is checked against m_records, which matches the table rows after each fill.
        if (row >= 0 && row < static_cast<int>(m_records.size()) && m_showStock)
            m_showStock(m_records[static_cast<std::size_t>(row)].code);
    });

    m_status = new QLabel(this);
    m_status->setGeometry(16, 412, 300, 20);

    auto* close = new CImgBut;
    close->CreateButton(skin(programFolder, "main_close.bmp"), this, kCloseId, kWidth - 46, 0);
    connect(close, &CImgBut::Clicked, this, [this](int) { hide(); });

    resize(kWidth, kHeight);
    SetRoundedCorners(4);
}

void CAlertHistoryDlg::ShowAgain()
{
    const QDate today = m_today();
    // setDate with the current date emits no dateChanged, hence the direct call.
    if (m_day->date() == today)
        ShowDay(today); // the same day again: read it afresh
    else
        m_day->setDate(today); // reads it through dateChanged
    ShowOnTopAgain();
}

void CAlertHistoryDlg::ShowDay(const QDate& day)
{
    // Every query takes a higher number, and only the newest may fill. m_waiting counts answers
    // not yet received.
    const int request = ++m_request;
    ++m_waiting;
    // The dialog may be gone by the time the answer comes; the posted call checks this pointer
    // first.
    QPointer<CAlertHistoryDlg> self(this);
    // The answer comes on the worker; the list is filled on this thread.
    m_history.QueryDay(day.toString(Qt::ISODate).toStdString(),
                       [self, request](std::vector<AlertRecord> records, bool ok) {
                           // Queued to the application object, so the table is filled on the GUI
                           // thread and not on the worker.
                           QMetaObject::invokeMethod(
                               QCoreApplication::instance(),
                               [self, request, records = std::move(records), ok]() mutable {
                                   if (self)
                                       self->fill(request, std::move(records), ok);
                               },
                               Qt::QueuedConnection);
                       });
}

void CAlertHistoryDlg::fill(int request, std::vector<AlertRecord> records, bool ok)
{
    --m_waiting;
    // E.g. days A and B are chosen as requests 1 and 2. A's answer, still numbered 1, is dropped
    // even if it comes last, though m_waiting still goes down.
    if (request != m_request)
        return; // another day was chosen since
    m_records = std::move(records);
    // A failed read still fills the table with the records given. The status line reports the
    // failure in place of a count.
    m_failed = !ok;
    m_table->setRowCount(static_cast<int>(m_records.size()));
    for (int row = 0; row < static_cast<int>(m_records.size()); ++row) {
        const AlertRecord& r = m_records[static_cast<std::size_t>(row)];
        const std::string* cells[] = {&r.time,  &r.code,   &r.name, &r.text,
                                      &r.price, &r.change, &r.how};
        for (int c = 0; c < 7; ++c) {
            QString text = QString::fromStdString(*cells[c]);
            // Drops the first 11 characters. E.g. "YYYY-MM-DD hh:mm:ss" leaves "hh:mm:ss", and a
            // shorter text leaves nothing.
            if (c == 0)
                text = text.mid(11); // the day is the picker's
            auto* item = new QTableWidgetItem(text);
            item->setToolTip(text); // a cut-off text is read whole on hovering
            m_table->setItem(row, c, item);
        }
    }
    m_status->setText(Status());
}

QString CAlertHistoryDlg::Status() const
{
    if (m_failed)
        return QStringLiteral("预警记录暂时无法读取");
    // Counts the records of the last fill.
    return QStringLiteral("共 %1 条预警").arg(m_records.size());
}

bool CAlertHistoryDlg::ExportCsv()
{
    // Suggests a file in the home folder, named with the picker's date as yyyyMMdd.
    const QString suggested = QDir::home().filePath(
        QStringLiteral("预警记录-%1.csv").arg(m_day->date().toString(QStringLiteral("yyyyMMdd"))));
    const QString path = m_choose ? m_choose(suggested) : QString();
    // No chooser, or a cancelled dialog: nothing is written.
    if (path.isEmpty())
        return false;
    std::string error;
    // Writes the records of the last fill, which may be another day if a query is still waiting. A
    // failure shows the error text.
    if (AtomicWriteFile(path.toStdString(), AlertHistoryCsv(m_records), 0644, &error))
        return true;
    ShowMessageBox(this, QStringLiteral("导出失败：") + QString::fromStdString(error));
    return false;
}

void CAlertHistoryDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        hide();
        return;
    }
    CSkinDlg::keyPressEvent(event);
}

void CAlertHistoryDlg::closeEvent(QCloseEvent* event)
{
    // The close is refused and the dialog only hidden, so ShowAgain can bring back the same one.
    event->ignore();
    hide();
}
