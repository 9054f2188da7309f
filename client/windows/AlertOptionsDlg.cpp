/*
 * The alert options dialog: the constructor lays out a quiet-minutes spin box, three check boxes
 * and a link to the push page on a skinned background. Open reads the options from the Set.ini
 * path the frame gave and fills the controls from them. Chosen lays the controls' values over the
 * copy read at the opening. OnOK saves that and, only once it is written, asks the frame to reload
 * its switches and hides the dialog. The push page is made on the first click of its link and
 * reused after that.
 */
#include "client/windows/AlertOptionsDlg.h"

#include "client/app/AppMessageBox.h"
#include "client/app/FrameEvent.h"
#include "client/app/FrameWindows.h"
#include "client/windows/PushSettingsDlg.h"
#include "controls/LinkFontCtrl.h"
#include "controls/NewBitComboBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 290;
constexpr int kOkId = 10301;
constexpr int kPushId = 10304;

// Joins the program folder, the skin directory and a file name, e.g. folder "/opt/app" and
// "AlertOptBack.bmp" give "/opt/app/skin/AlertOptBack.bmp".
QString skin(const std::string& folder, const char* name)
{
    return QString::fromStdString(folder) + QStringLiteral("/skin/") + QLatin1String(name);
}

// Width follows the text's size hint, so a long label is not cut; the height is a fixed 20 pixels.
QCheckBox* check(QWidget* parent, const QString& text, int x, int y)
{
    auto* box = new QCheckBox(text, parent);
    box->setGeometry(x, y, box->sizeHint().width(), 20);
    return box;
}

} // namespace

CAlertOptionsDlg::CAlertOptionsDlg(IMainFrameAccess& frame, QWidget* owner)
    : COkCancelDlg(owner, skin(frame.ProgramFolder(), "AlertOptBack.bmp")), m_frame(frame),
      m_setIni(frame.SetIniPath())
{
    setObjectName(QStringLiteral("AlertOptionsDlg"));
    setWindowTitle(QStringLiteral("预警选项"));
    setFont(CNewBitComboBox::BoxFont());

    auto* before = new QLabel(QStringLiteral("预警后静默"), this);
    before->setGeometry(30, 68, 70, 20);
    m_minutes = new QSpinBox(this);
    // QSpinBox clamps values set outside this range, so a quiet time out of range in the file
    // shows at the nearest end.
    m_minutes->setRange(1, AlertOptions::kMaxQuietMinutes);
    m_minutes->setGeometry(104, 68, 64, 20);
    auto* unit = new QLabel(QStringLiteral("分钟（默认 480）"), this);
    unit->setGeometry(174, 68, 110, 20);
    m_perCondition = check(this, QStringLiteral(" 每个条件各自计算静默期"), 30, 94);
    m_limitAlways = check(this, QStringLiteral(" 涨跌停总是提醒"), 30, 118);
    m_stack = check(this, QStringLiteral(" 弹窗层叠显示，互不遮挡"), 30, 176);

    // Pushes to a phone have a page of their own.
    auto* push = new CLinkFontCtrl(this);
    push->Create(this, QRect(33, 201, 100, 18), kPushId);
    push->SetText(QStringLiteral("手机推送…"));
    push->SetHeight(13);
    push->SetColour(QColor(0, 102, 255));
    // Clicking runs OpenPushSettings in this process; the opener does not read the target address.
    push->SetOpener([this](const QUrl&) {
        OpenPushSettings();
        return true;
    });
    push->SetTarget(QStringLiteral("meridex:push-settings"));

    resize(kWidth, kHeight);
    AddButtons(frame.ProgramFolder(), 150, 252, kOkId);
    SetRoundedCorners(4);
}

void CAlertOptionsDlg::OpenPushSettings()
{
    // Made on the first call only, as a child of this dialog, and reused on later calls.
    if (!m_push)
        m_push = new CPushSettingsDlg(m_frame.ProgramFolder(), this);
    m_push->CentreOnScreen();
    m_push->Open();
}

void CAlertOptionsDlg::Open()
{
    // The whole options are kept, so that Chosen can write back the fields that have no control
    // here.
    m_opened = AlertOptions::Load(m_setIni);
    const AlertOptions& o = m_opened;
    m_minutes->setValue(o.nQuietMinutes);
    m_perCondition->setChecked(o.bQuietPerCondition != 0);
    m_limitAlways->setChecked(o.bLimitAlways != 0);
    m_stack->setChecked(o.bStackPopups != 0);
    ShowOnTopAgain();
}

AlertOptions CAlertOptionsDlg::Chosen() const
{
    // Starts from the copy read at Open, so fields without a control are saved unchanged; each
    // flag is stored as 1 or 0.
    AlertOptions o = m_opened;
    o.nQuietMinutes = m_minutes->value();
    o.bQuietPerCondition = m_perCondition->isChecked() ? 1 : 0;
    o.bLimitAlways = m_limitAlways->isChecked() ? 1 : 0;
    o.bStackPopups = m_stack->isChecked() ? 1 : 0;
    return o;
}

void CAlertOptionsDlg::OnOK()
{
    // Options that could not be written would be gone at the next start without a word: the
    // dialog stays open so that the trader knows and may try again.
    if (!Chosen().Save(m_setIni)) {
        ShowMessageBox(this, QStringLiteral("设置保存失败，请检查Set.ini是否可写！"));
        return;
    }
    // Posted only after the save succeeded, so the frame reloads what the file now holds.
    PostCommand(m_frame.FrameObject(), Command::ReloadSwitches);
    hide();
}
