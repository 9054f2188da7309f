/*
 * Builds the settings dialog from fixed tables. Each of the six check boxes is tied, through a
 * pointer, to an int copy of a switch read from Set.ini at construction. A sound list plays the
 * chosen sound through CSoundPreview, a link opens the alert options dialog, and a note appears
 * beside the tray-flash box when no tray host is present. Toggling a box changes only its copy.
 * OnOK writes every copy, updates the autostart entry and posts a reload command to the frame.
 * paintEvent draws the saved boss key over the skin.
 */
#include "client/windows/SetDlg.h"

#include "base/ini/IniFile.h"
#include "client/app/AppMessageBox.h"
#include "client/app/FrameEvent.h"
#include "client/core/alerts/AlertOptions.h"
#include "client/core/alerts/WarnSwitches.h"
#include "client/windows/AlertOptionsDlg.h"
#include "client/windows/NoTrayHint.h"
#include "controls/ImgBut.h"
#include "controls/LinkFontCtrl.h"
#include "controls/NewBitComboBox.h"
#include "platform/autostart/Autostart.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPainter>

namespace {

const int kWidth = 359;
const int kHeight = 397;

// What the session's start-up list shows; the icon is the one the installer puts into the
// icon theme.
Autostart::EntryText StartEntryText()
{
    return {"鹭眸", "Watch list and price alerts for the Chinese A-share market",
            "A股自选股行情与涨跌预警", "meridex"};
}

struct CheckEntry
{
    int id;
    const char* text;
    int x;
    int y;
};

// Each id here is a key of the constructor's copies map and then of m_checks; an id with no copy
// there would make copies.at throw.
const CheckEntry kChecks[] = {
    {CSetDlg::IDC_ICON, "   任务栏图标闪动", 43, 73},
    {CSetDlg::IDC_SOUND, "   声音提醒", 43, 116},
    {CSetDlg::IDC_NOTIFY, "   同时发到桌面通知中心", 43, 158},
    {CSetDlg::IDC_RUN, "   开机自动运行鹭眸", 43, 216},
    {CSetDlg::IDC_KEY, "   开启老板键", 43, 259},
    {CSetDlg::IDC_AUTO, "   启动软件时自动登录", 43, 302},
};
// Check boxes are as wide as their texts; the sound box ends before the sound list.
const int kCheckHeight = 20;

QString skin(const std::string& folder, const char* name)
{
    return QString::fromStdString(folder) + QStringLiteral("/skin/") + QLatin1String(name);
}

} // namespace

CSetDlg::CSetDlg(IMainFrameAccess& frame, QWidget* owner, CSoundPreview::PlayFunction play)
    : COkCancelDlg(owner, skin(frame.ProgramFolder(), "SetBack.bmp")), m_frame(frame),
      m_setIni(frame.SetIniPath()), m_preview(std::move(play))
{
    const std::string& folder = frame.ProgramFolder();
    setWindowTitle(QStringLiteral("软件设置"));
    // The switches, once, with the defaults the frame acts on.
    m_nIconCheck = WarnSwitches::Read(m_setIni, WarnSwitches::kIcon);
    m_nSoundCheck = WarnSwitches::Read(m_setIni, WarnSwitches::kSound);
    m_nSound = WarnSwitches::Read(m_setIni, WarnSwitches::kSoundIndex);
    m_nRunCheck = WarnSwitches::Read(m_setIni, WarnSwitches::kRun);
    m_nKeyCheck = WarnSwitches::Read(m_setIni, WarnSwitches::kKey);
    m_nAuto = Ini::ReadInt(m_setIni, "user", "auto", 0);
    // The notify switch is read through AlertOptions, but OnOK writes it under WarnSet as
    // bNotifyCheck.
    m_nNotifyCheck = AlertOptions::Load(m_setIni).bNotifyCheck;
    m_bossKey = QString::fromStdString(Ini::ReadString(m_setIni, "Set", "BossKey", "", 255));

    // Maps each box's id to the member its toggles write. The map lives only in the constructor,
    // but the pointers it hands out point into the dialog itself.
    const std::map<int, int*> copies = {{IDC_ICON, &m_nIconCheck}, {IDC_SOUND, &m_nSoundCheck},
                                        {IDC_RUN, &m_nRunCheck},   {IDC_KEY, &m_nKeyCheck},
                                        {IDC_AUTO, &m_nAuto},      {IDC_NOTIFY, &m_nNotifyCheck}};
    for (const CheckEntry& entry : kChecks) {
        auto* box = new QCheckBox(QString::fromUtf8(entry.text), this);
        box->setGeometry(entry.x, entry.y, box->sizeHint().width(), kCheckHeight);
        box->setChecked(*copies.at(entry.id) != 0);
        int* copy = copies.at(entry.id);
        // A toggle writes 1 or 0 into the copy; nothing reaches Set.ini until OK.
        connect(box, &QCheckBox::toggled, this, [copy](bool on) { *copy = on ? 1 : 0; });
        m_checks[entry.id] = box;
    }

    m_soundList = new CNewBitComboBox(this);
    m_soundList->Create(CNewBitComboBox::DropDownList, QRect(145, 116, 267 - 145, 391 - 116), this,
                        IDC_SOUNDLIST);
    m_soundList->SetComboImages(skin(folder, "l.bmp"), skin(folder, "r.bmp"),
                                skin(folder, "c.bmp"));
    m_soundList->SetComboFont(CNewBitComboBox::BoxFont());
    m_soundList->SetItemHeight(20);
    m_soundList->addItems({QStringLiteral(" .提示音一"), QStringLiteral(" .提示音二"),
                           QStringLiteral(" .提示音三"), QStringLiteral(" .提示音四")});
    // A stored index outside the four entries leaves the list with no selection. m_nSound then
    // keeps the stored value until the user chooses a sound.
    m_soundList->setCurrentIndex(m_nSound >= 0 && m_nSound < m_soundList->count() ? m_nSound : -1);
    // Connected after the start-up selection: only the user's choices play.
    connect(m_soundList, &QComboBox::currentIndexChanged, this,
            [this](int index) { onSoundChosen(index); });

    resize(kWidth, kHeight);
    // The three buttons take IDC_OK, IDC_CANCEL and IDC_CLOSE in that order, so m_buttons is keyed
    // by those ids.
    const auto made = AddButtons(folder, 189, 357, IDC_OK);
    for (std::size_t i = 0; i < made.size(); ++i)
        m_buttons[IDC_OK + static_cast<int>(i)] = made[i];

    // The further alert options have a dialog of their own, opened from the footer.
    auto* more = new CLinkFontCtrl(this);
    more->Create(this, QRect(20, 362, 100, 18), IDC_ALERT_OPTIONS);
    more->SetText(QStringLiteral("预警选项…"));
    more->SetHeight(13);
    more->SetColour(QColor(0, 102, 255));
    // The options dialog is made once, as a child of this one, and the same dialog is reused on
    // later clicks.
    more->SetOpener([this](const QUrl&) {
        if (!m_alertOptions)
            m_alertOptions = new CAlertOptionsDlg(m_frame, this);
        m_alertOptions->CentreOnScreen();
        m_alertOptions->Open();
        return true;
    });
    more->SetTarget(QStringLiteral("meridex:alert-options"));

    // The hint is parented to this dialog, so no member holds it. A frame with no tray object
    // counts as shown, which keeps the hint hidden.
    new CNoTrayHint(this, m_checks[IDC_ICON], [&frame] {
        const ITrayIcon* tray = frame.Windows().tray;
        return !tray || tray->HostPresent();
    });
    move(0, 0);
    SetRoundedCorners(4);
}

QCheckBox* CSetDlg::CheckBox(int id) const
{
    const auto it = m_checks.find(id);
    return it == m_checks.end() ? nullptr : it->second;
}

CImgBut* CSetDlg::Button(int id) const
{
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

void CSetDlg::onSoundChosen(int index)
{
    // An index of -1, meaning no selection, changes nothing.
    if (index < 0)
        return;
    m_nSound = index;
    const std::string value =
        Ini::ReadString(m_setIni, "SoundPath", std::to_string(index), "", 255);
    if (value.empty()) {
        m_previewPath.clear();
        return;
    }
    // The stored value is appended straight to the program folder, so it must carry its own
    // leading separator. An index with no stored path clears the preview path above and plays
    // nothing.
    m_previewPath = m_frame.ProgramFolder() + value;
    m_preview.Play(m_previewPath);
}

void CSetDlg::OnOK()
{
    // The autostart entry follows the switch; when it cannot be changed it stays as it was,
    // and the switch is saved all the same.
    if (m_nRunCheck)
        Autostart::WriteEntry(kAutostartName, QCoreApplication::applicationFilePath().toStdString(),
                              StartEntryText());
    else
        Autostart::RemoveEntry(kAutostartName);
    const std::pair<const char*, int> warnSet[] = {
        {"bIconCheck", m_nIconCheck}, {"bSoundCheck", m_nSoundCheck},
        {"bRunCheck", m_nRunCheck},   {"bKeyCheck", m_nKeyCheck},
        {"nSound", m_nSound},         {"bNotifyCheck", m_nNotifyCheck}};
    bool saved = true;
    for (const auto& [key, value] : warnSet)
        saved = Ini::WriteString(m_setIni, "WarnSet", key, std::to_string(value)) && saved;
    saved = Ini::WriteString(m_setIni, "user", "auto", std::to_string(m_nAuto)) && saved;
    // The frame is told to reload even when a write failed, so it rereads whatever did reach the
    // file.
    PostCommand(m_frame.FrameObject(), Command::ReloadSwitches);
    // The switches would be lost at the next start without a word: the dialog stays open so
    // that the user knows and may try again.
    if (!saved) {
        ShowMessageBox(this, QStringLiteral("设置保存失败，请检查Set.ini是否可写！"));
        return;
    }
    hide();
}

void CSetDlg::paintEvent(QPaintEvent* event)
{
    CSkinDlg::paintEvent(event);
    // Without a boss key, only the skin is drawn.
    if (m_bossKey.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(CNewBitComboBox::BoxFont());
    painter.setPen(QColor(153, 153, 153));
    painter.drawText(QRect(150, 261, 250 - 150, 335 - 261), Qt::AlignLeft | Qt::AlignTop,
                     m_bossKey);
}
