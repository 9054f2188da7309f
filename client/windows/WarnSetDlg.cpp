/*
 * Builds and runs the alert settings dialog. LoadStock fills four text conditions and a
 * volume-ratio choice from the stock's section of the settings file. The check boxes switch each
 * condition on and off through onCheck. OnSave validates every checked value before it writes all
 * five keys, then posts an update or clear command to the frame. m_flags mirrors the check boxes
 * and is what saving reads, so every path that changes a box also sets its flag. The volume ratio
 * is stored as the combo's item index rather than as text.
 */
#include "client/windows/WarnSetDlg.h"

#include "base/ini/IniFile.h"
#include "client/app/AppMessageBox.h"
#include "client/app/FrameEvent.h"
#include "client/core/alerts/MainFrameModel.h"
#include "client/windows/MuteNotice.h"
#include "client/windows/WindowDrag.h"
#include "client/windows/WindowShape.h"
#include "controls/SkinImage.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>

namespace {

// Control ids handed to the image buttons and the combo when they are created.
constexpr int kCloseId = 10120;
constexpr int kSaveId = 10121;
constexpr int kClearId = 10122;
constexpr int kComboId = 1006;

// Settings keys indexed by Condition, so their order must match the enum; the first four hold
// text, the last a combo index.
const char* const kKeys[] = {"Percent", "High", "Low", "Crossoverate", "VolumeRatio"};

// Dialog units of the window's layout to pixels, at the base units of its 9 pt font (7 x 14).
QRect dialogUnits(int x, int y, int width, int height)
{
    // Horizontal units are a quarter of the 7-pixel base width and vertical ones an eighth of the
    // 14-pixel height, rounded to nearest: x 12 gives (84 + 2) / 4 = 21 px, y 37 gives (518 + 4) /
    // 8 = 65 px.
    auto h = [](int v) { return (v * 7 + 2) / 4; };
    auto v = [](int u) { return (u * 14 + 4) / 8; };
    return QRect(h(x), v(y), h(width), v(height));
}

// The combo box font made bold, used by paintEvent for the name and price line.
QFont boldFont()
{
    QFont font = CNewBitComboBox::BoxFont();
    font.setBold(true);
    return font;
}

// Digits with at most one point, which is neither first nor last.
bool isValidNumber(const QString& text)
{
    // "12.5" passes, while ".5", "5.", "1.2.3" and "-3" fail; signs and exponents are refused, so
    // only plain non-negative decimals are saved.
    if (text.isEmpty() || text.front() == u'.' || text.back() == u'.')
        return false;
    int points = 0;
    for (QChar c : text) {
        if (c == u'.')
            ++points;
        else if (c < u'0' || c > u'9')
            return false;
    }
    return points <= 1;
}

// The integer part (the leading digits) lies between 0 and 100. Leading zeros do not count;
// more than three digits are always over 100, however long the string.
bool turnoverInRange(const QString& text)
{
    // Collects digits up to the first non-digit; OnSave calls this only after isValidNumber, so
    // the text starts with a digit and this string is never empty.
    QString digits;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        digits += c;
    }
    // Strips leading zeros but keeps one: "0050.5" gives "50" and "000" gives "0"; then "100.9"
    // passes as 100 and "101" fails.
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    // The length test comes first because a digit string too long for an int would read as 0 from
    // toInt and pass.
    return digits.size() <= 3 && digits.toInt() <= 100;
}

} // namespace

// Creates the dialog hidden, with its skinned background, the four check-and-edit rows, the
// volume-ratio check and combo, and the three image buttons; edits start read-only and the combo
// disabled until a check turns its condition on.
CWarnSetDlg::CWarnSetDlg(IMainFrameAccess& frame, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_frame(frame), m_hFrame(frame.FrameObject()),
      m_strWarnSetIni(frame.Model().Paths().warnSetIni),
      m_hBack(Skin::LoadBitmap(QStringLiteral("skin/Warningback.bmp")))
{
    setObjectName(QStringLiteral("WarnSetDlg"));
    setWindowTitle(QStringLiteral("预警设置"));
    QFont font = CNewBitComboBox::BoxFont();
    setFont(font);
    setFixedSize(205, 250);
    new CWindowDrag(this);
    // The background's magenta corners are not part of the window.
    if (!m_hBack.isNull())
        setMask(OpaqueRegion(m_hBack, Skin::kTransparent.rgb()));

    // Geometry of one text-condition row; rows[c] is read by Condition, so the table keeps the
    // enum's order.
    struct Row
    {
        const char16_t* text;
        QRect check;
        QRect edit;
        const char16_t* unit;
        QRect unitRect;
    };
    // The first row's edit is placed in pixels at (111, 66) and takes only its size from dialog
    // units; the other edits start at dialog unit 64, which is 112 px.
    const Row rows[] = {
        {u" 涨跌幅超过", dialogUnits(12, 37, 47, 11),
         QRect(QPoint(111, 66), dialogUnits(0, 0, 36, 12).size()), u"%",
         dialogUnits(107, 39, 11, 9)},
        {u" 股价高于", dialogUnits(12, 54, 43, 11), dialogUnits(64, 54, 36, 12), u"元",
         dialogUnits(107, 56, 11, 9)},
        {u" 股价低于", dialogUnits(12, 70, 43, 11), dialogUnits(64, 70, 36, 12), u"元",
         dialogUnits(107, 72, 11, 9)},
        {u" 换手率大于", dialogUnits(12, 86, 46, 11), dialogUnits(64, 86, 36, 12), u"%",
         dialogUnits(107, 88, 11, 9)},
    };
    // Only the four text conditions get an edit and a unit label; the volume ratio's check box is
    // made on its own, and its value comes from the combo.
    for (int c = Percent; c < VolumeRatio; ++c) {
        const Row& row = rows[c];
        m_checks[c] = new QCheckBox(QString::fromUtf16(row.text), this);
        m_checks[c]->setGeometry(row.check);
        m_edits[c] = new QLineEdit(this);
        m_edits[c]->setGeometry(row.edit);
        m_edits[c]->setReadOnly(true);
        auto* unit = new QLabel(QString::fromUtf16(row.unit), this);
        unit->setGeometry(row.unitRect);
    }
    m_checks[VolumeRatio] = new QCheckBox(QStringLiteral(" 量比"), this);
    m_checks[VolumeRatio]->setGeometry(dialogUnits(12, 102, 43, 11));
    // Connected to clicked, which fires on user clicks but not on setChecked, so LoadStock and
    // uncheckAll set m_flags themselves instead of relying on onCheck.
    for (int c = Percent; c < kConditions; ++c) {
        const auto condition = static_cast<Condition>(c);
        connect(m_checks[c], &QCheckBox::clicked, this,
                [this, condition](bool checked) { onCheck(condition, checked); });
    }

    m_btnClose.CreateButton(QStringLiteral("skin/main_close.bmp"), this, kCloseId, 160, 0);
    m_btnSave.CreateButton(QStringLiteral("skin/save.bmp"), this, kSaveId, 20, 215);
    m_btnClear.CreateButton(QStringLiteral("skin/clear.bmp"), this, kClearId, 120, 215);
    connect(&m_btnClose, &CImgBut::Clicked, this, &CWarnSetDlg::OnClose);
    connect(&m_btnSave, &CImgBut::Clicked, this, &CWarnSetDlg::OnSave);
    connect(&m_btnClear, &CImgBut::Clicked, this, &CWarnSetDlg::OnClear);

    m_cmbVolumeRatio.SetComboImages(QStringLiteral("skin/l.bmp"), QStringLiteral("skin/r.bmp"),
                                    QStringLiteral("skin/c.bmp"));
    m_cmbVolumeRatio.Create(CNewBitComboBox::DropDownList, QRect(108, 180, 86, 211), this,
                            kComboId);
    m_cmbVolumeRatio.SetComboFont(font);
    m_cmbVolumeRatio.SetItemHeight(18);
    m_cmbVolumeRatio.addItems({QStringLiteral("大于2"), QStringLiteral("大于3"),
                               QStringLiteral("大于5"), QStringLiteral("小于0.5"),
                               QStringLiteral("小于0.4"), QStringLiteral("小于0.3")});
    // A new list has no selection; the user has to choose one.
    m_cmbVolumeRatio.setCurrentIndex(-1);
    // Stays disabled until the volume-ratio box is checked; onCheck and LoadStock enable it.
    m_cmbVolumeRatio.setEnabled(false);
    // A child of the dialog; LoadStock points it at each stock by name.
    m_muteNotice = new CMuteNotice(frame.Model(), this);

    // Centred once; later openings keep where the user left it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Hiding first makes the show map the window afresh even when it is already visible; raise and
// activate then bring it to the front with focus.
void CWarnSetDlg::ShowAgain()
{
    hide();
    show();
    raise();
    activateWindow();
}

void CWarnSetDlg::ShowWarningSetDlg(const std::string& text)
{
    // Splits at the first '|': "ABC|12.50" gives name "ABC" and price "12.50", and without a bar
    // the name is empty and the whole text becomes the price.
    const std::size_t bar = text.find('|');
    const std::string name = bar == std::string::npos ? std::string() : text.substr(0, bar);
    const std::string price = bar == std::string::npos ? text : text.substr(bar + 1);
    LoadStock(name, m_frame.FrameObject(), price);
    show();
    raise();
    activateWindow();
}

void CWarnSetDlg::uncheckAll()
{
    // Resets state only; edit texts stay until LoadStock overwrites them or OnClear clears them.
    m_flags.fill(0);
    for (QCheckBox* check : m_checks)
        check->setChecked(false);
    for (QLineEdit* edit : m_edits)
        edit->setReadOnly(true);
    // Each stock shows its own choice only; the previous stock's must not linger.
    m_cmbVolumeRatio.setCurrentIndex(-1);
    m_cmbVolumeRatio.setEnabled(false);
}

void CWarnSetDlg::LoadStock(const std::string& name, QObject* frame, const std::string& price)
{
    // Starts from a clean dialog, so a condition missing from this stock's section shows unchecked
    // even if the previous stock had it.
    uncheckAll();
    for (int c = Percent; c < VolumeRatio; ++c) {
        // An empty or missing value means the condition is off; OnSave writes an empty value for
        // each unchecked condition, so that is how a turned-off condition reads back.
        const std::string value = Ini::ReadString(m_strWarnSetIni, name, kKeys[c], "", 255);
        m_edits[c]->setText(QString::fromStdString(value));
        if (!value.empty()) {
            m_checks[c]->setChecked(true);
            m_flags[c] = 1;
            m_edits[c]->setReadOnly(false);
        }
    }
    // -1, the default passed here, marks the volume ratio as absent; any other value is taken as a
    // combo index.
    const int ratio = Ini::ReadInt(m_strWarnSetIni, name, kKeys[VolumeRatio], -1);
    if (ratio != -1) {
        m_checks[VolumeRatio]->setChecked(true);
        m_flags[VolumeRatio] = 1;
        // An index outside the list still checks the condition and enables the combo; with no
        // selection, OnSave then asks the user to choose.
        m_cmbVolumeRatio.setEnabled(true);
        // An index outside the list leaves the combo without a selection.
        m_cmbVolumeRatio.setCurrentIndex(ratio >= 0 && ratio < m_cmbVolumeRatio.count() ? ratio
                                                                                        : -1);
    }
    // OnSave writes into m_strName's section and posts to m_hFrame, so these decide where the next
    // save goes.
    m_strPrice = price;
    m_strName = name;
    m_hFrame = frame;
    m_muteNotice->ShowFor(name);
    update();
}

void CWarnSetDlg::onCheck(Condition c, bool checked)
{
    // m_flags is what OnSave reads, so it is kept in step with the box the user clicked.
    m_flags[c] = checked ? 1 : 0;
    if (c == VolumeRatio) {
        if (!checked)
            m_cmbVolumeRatio.setCurrentIndex(-1);
        m_cmbVolumeRatio.setEnabled(checked);
        return;
    }
    // An unchecked value is not kept: checking again starts from an empty, editable box.
    if (!checked)
        m_edits[c]->clear();
    m_edits[c]->setReadOnly(!checked);
}

void CWarnSetDlg::OnSave()
{
    // Every condition is checked before anything is written, so a refused value never leaves
    // a half-saved section behind.
    std::array<std::string, kConditions> values;
    // Each checked text condition is tested for being empty, then for not being a plain number,
    // then, for turnover only, for lying outside 0 to 100; the first failure shows its message and
    // saves nothing.
    for (int c = Percent; c < VolumeRatio; ++c) {
        if (!m_flags[c])
            continue;
        const QString text = m_edits[c]->text();
        if (text.isEmpty()) {
            ShowMessageBox(this, QStringLiteral("请输入预警值！"));
            return;
        }
        if (!isValidNumber(text)) {
            ShowMessageBox(this, QStringLiteral("数字输入有误，请重新输入！"));
            return;
        }
        if (c == Turnover && !turnoverInRange(text)) {
            ShowMessageBox(this, QStringLiteral("输入错误，换手率应为0-100间的值！"));
            return;
        }
        values[c] = text.toStdString();
    }
    // A checked volume ratio needs a selection; the value stored is the item index, so the third
    // item is written as "2".
    if (m_flags[VolumeRatio]) {
        const int index = m_cmbVolumeRatio.currentIndex();
        if (index < 0) {
            ShowMessageBox(this, QStringLiteral("请选择预警值！"));
            return;
        }
        values[VolumeRatio] = std::to_string(index);
    }
    // A section the settings file cannot hold (no name, "]" or a line break in it) is not
    // written at all; the dialog stays open and the frame is not told.
    for (int c = Percent; c < kConditions; ++c) {
        // All five keys are written, unchecked ones as empty strings, so values saved earlier for
        // a condition that is now off are overwritten.
        if (!Ini::WriteString(m_strWarnSetIni, m_strName, kKeys[c], values[c]))
            return;
    }
    // With any condition on, the frame is told to update the stock's conditions; with none on, to
    // clear them, after the empty values have already been written.
    bool any = false;
    for (int flag : m_flags)
        any = any || flag == 1;
    PostCommand(m_hFrame, any ? Command::UpdateConditions : Command::ClearConditions,
                QString::fromStdString(m_strName));
    // Hides only after a full write and the command.
    hide();
}

void CWarnSetDlg::OnClear()
{
    // Posts ClearConditions to the frame but writes nothing to the settings file itself, and the
    // dialog stays open.
    uncheckAll();
    for (QLineEdit* edit : m_edits)
        edit->clear();
    m_cmbVolumeRatio.setCurrentIndex(-1);
    PostCommand(m_hFrame, Command::ClearConditions, QString::fromStdString(m_strName));
}

void CWarnSetDlg::OnClose()
{
    hide();
}

void CWarnSetDlg::paintEvent(QPaintEvent*)
{
    // Paints the skinned background, then the stock name, the price caption and the price in bold
    // black inside fixed pixel boxes.
    QPainter p(this);
    if (!m_hBack.isNull())
        p.drawImage(0, 0, m_hBack);
    p.setFont(boldFont());
    p.setPen(Qt::black);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    p.drawText(QRect(QPoint(13, 34), QPoint(69, 46)), flags, QString::fromStdString(m_strName));
    p.drawText(QRect(QPoint(90, 34), QPoint(132, 46)), flags, QStringLiteral("当前价："));
    p.drawText(QRect(QPoint(137, 34), QPoint(199, 46)), flags, QString::fromStdString(m_strPrice));
}

void CWarnSetDlg::keyPressEvent(QKeyEvent* e)
{
    // Enter and Esc of a dialog: Esc closes as the close button does, Enter does nothing.
    if (e->key() == Qt::Key_Escape) {
        OnClose();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    // Other keys take the base class's handling.
    QWidget::keyPressEvent(e);
}
