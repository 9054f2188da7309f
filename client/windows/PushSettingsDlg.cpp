/*
 * Edits the settings of each push service: a checkable list picks the service, and two line edits
 * with a hint show that service's fields, labelled from a fixed table. Edits are held in
 * m_settings. keepFields copies the shown fields into it before the selection changes, before OK
 * and before a test, and showFields loads the next service's values into the controls. OK checks
 * each enabled service by building its request and then saves the file. A test runs SendPush on a
 * worker thread and posts the outcome back to the dialog.
 */
#include "client/windows/PushSettingsDlg.h"

#include "client/app/AppMessageBox.h"
#include "controls/NewBitComboBox.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 340;
constexpr int kOkId = 10321;

// What each service's two fields are called, whether the second is a secret, and where the
// trader finds the values.
struct FieldTexts
{
    const char* url;
    const char* key; // null: the service has no second field
    bool secret;
    const char* hint;
};

const FieldTexts& textsOf(PushKind kind)
{
    // The table is indexed by PushKind's value, so its rows must stay in the enum's order.
    static const FieldTexts texts[kPushKinds] = {
        {"Webhook", "加签密钥", true,
         "钉钉群设置 → 机器人 → 添加自定义机器人，复制 Webhook 地址。安全设置选“加签”时填入密钥；"
         "选“自定义关键词”时，关键词请设为“股票预警”。"},
        {"Webhook", nullptr, false, "企业微信群 → 添加群机器人，复制 Webhook 地址。"},
        {"服务器", "设备 Key", true,
         "在 Bark App 首页复制设备 Key。使用自建服务器时，把服务器改为它的地址。"},
        {"服务器", "SendKey", true, "登录 Server酱 网站，在 SendKey 页面复制。"},
        {"地址", "请求头", true,
         "预警以 JSON 格式 POST 到此地址（title、text、alerts）。请求头可不填，"
         "例如 Authorization: Bearer 令牌。"},
    };
    return texts[static_cast<std::size_t>(kind)];
}

QString skin(const std::string& folder, const char* name)
{
    return QString::fromStdString(folder) + QStringLiteral("/skin/") + QLatin1String(name);
}

QLabel* label(QWidget* parent, const QRect& r)
{
    auto* l = new QLabel(parent);
    l->setGeometry(r);
    return l;
}

} // namespace

CPushSettingsDlg::CPushSettingsDlg(const std::string& programFolder, QWidget* owner)
    : COkCancelDlg(owner, skin(programFolder, "PushSetBack.bmp")),
      m_path(programFolder + "/Set/Push.ini")
{
    setObjectName(QStringLiteral("PushSettingsDlg"));
    setWindowTitle(QStringLiteral("手机推送"));
    setFont(CNewBitComboBox::BoxFont());
    // A test shows its answer within the same bound as a real push's single try.
    m_timing.tries = 1;

    m_list = new QListWidget(this);
    m_list->setGeometry(14, 44, 130, 236);
    m_list->setFrameShape(QFrame::NoFrame);
    // Rows are added in kAllPushKinds order, and the rest of the dialog treats a row number and
    // static_cast<int>(kind) as the same thing, so the two orders must agree.
    for (PushKind kind : kAllPushKinds) {
        auto* item = new QListWidgetItem(QString::fromUtf8(PushKindName(kind)), m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(120, 28));
    }
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // A row of -1, sent when the list has no current row, and any out-of-range row are
        // ignored.
        if (row >= 0 && row < kPushKinds)
            Select(kAllPushKinds[static_cast<std::size_t>(row)]);
    });

    m_urlLabel = label(this, QRect(158, 80, 66, 22));
    m_url = new QLineEdit(this);
    m_url->setGeometry(226, 80, 240, 22);
    m_keyLabel = label(this, QRect(158, 112, 66, 22));
    m_key = new QLineEdit(this);
    m_key->setGeometry(226, 112, 240, 22);
    m_reveal = new QCheckBox(QStringLiteral("显示"), this);
    m_reveal->setGeometry(226, 138, 80, 20);
    connect(m_reveal, &QCheckBox::toggled, this, [this](bool shown) {
        // The key shows in clear text when 显示 is ticked or when the shown service's second field
        // is not a secret.
        m_key->setEchoMode(shown || !textsOf(m_shown).secret ? QLineEdit::Normal
                                                             : QLineEdit::Password);
    });
    m_hint = label(this, QRect(158, 162, 308, 58));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_hint->setStyleSheet(QStringLiteral("color: #6b7785;"));

    m_test = new QPushButton(QStringLiteral("测试"), this);
    m_test->setGeometry(158, 228, 64, 26);
    m_test->setToolTip(QStringLiteral("用当前填写的设置发送一条测试消息"));
    connect(m_test, &QPushButton::clicked, this, [this] { OnTest(); });
    m_answer = label(this, QRect(230, 224, 236, 56));
    m_answer->setWordWrap(true);
    m_answer->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_answer->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* note = label(this, QRect(16, 304, 300, 20));
    note->setText(QStringLiteral("密钥只存在本机 Set/Push.ini，仅本用户可读"));
    note->setStyleSheet(QStringLiteral("color: #6b7785;"));

    resize(kWidth, kHeight);
    AddButtons(programFolder, 330, 302, kOkId);
    SetRoundedCorners(4);
}

CPushSettingsDlg::~CPushSettingsDlg()
{
    // Joins the test thread before the members and the dialog it uses go away.
    endTest();
}

void CPushSettingsDlg::endTest()
{
    // The flag is handed to SendPush as its stop flag and is set before the join. It is cleared
    // afterwards so that the next test does not begin already stopped.
    m_stopTest = true;
    if (m_tester.joinable())
        m_tester.join();
    m_stopTest = false;
}

void CPushSettingsDlg::Open()
{
    // The file is read again at every opening, so edits left from a cancelled opening are dropped.
    m_settings = PushSettings::Load(m_path);
    for (PushKind kind : kAllPushKinds)
        m_list->item(static_cast<int>(kind))
            ->setCheckState(m_settings[kind].enabled ? Qt::Checked : Qt::Unchecked);
    m_answer->clear();
    m_shown = PushKind::DingTalk;
    {
        // The fields show the file's values: nothing of an earlier opening is kept.
        const QSignalBlocker quiet(m_list);
        // With signals blocked, the row change does not reach Select. m_shown is set just above,
        // and showFields below fills the fields from the loaded file.
        m_list->setCurrentRow(0);
    }
    showFields();
    ShowOnTopAgain();
}

void CPushSettingsDlg::Select(PushKind kind)
{
    // Choosing the service already shown does nothing. This also ends the currentRowChanged signal
    // raised by the setCurrentRow below, which calls back in with the same kind.
    if (kind == m_shown)
        return;
    // The outgoing service's fields are kept before m_shown changes, because keepFields writes
    // into m_settings[m_shown].
    keepFields();
    m_shown = kind;
    m_list->setCurrentRow(static_cast<int>(kind));
    m_answer->clear();
    showFields();
}

void CPushSettingsDlg::keepFields()
{
    PushTarget& t = m_settings[m_shown];
    // Values are trimmed. For a service without a second field, its stored key is left as it was.
    t.url = m_url->text().trimmed().toStdString();
    if (textsOf(m_shown).key)
        t.key = m_key->text().trimmed().toStdString();
}

void CPushSettingsDlg::showFields()
{
    const FieldTexts& texts = textsOf(m_shown);
    const PushTarget& t = m_settings[m_shown];
    m_urlLabel->setText(QString::fromUtf8(texts.url));
    m_url->setText(QString::fromStdString(t.url));
    m_url->setPlaceholderText(
        m_shown == PushKind::DingTalk
            ? QStringLiteral("https://oapi.dingtalk.com/robot/send?access_token=…")
        : m_shown == PushKind::WeCom
            ? QStringLiteral("https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=…")
            : QString());
    // The cursor is moved to the start so that a long address shows its beginning.
    m_url->setCursorPosition(0);
    const bool hasKey = texts.key != nullptr;
    m_keyLabel->setVisible(hasKey);
    m_key->setVisible(hasKey);
    m_reveal->setVisible(hasKey && texts.secret);
    m_keyLabel->setText(hasKey ? QString::fromUtf8(texts.key) : QString());
    m_key->setText(hasKey ? QString::fromStdString(t.key) : QString());
    m_key->setPlaceholderText(m_shown == PushKind::DingTalk || m_shown == PushKind::Json
                                  ? QStringLiteral("可不填")
                                  : QString());
    // Unticking 显示 may fire toggled, whose handler also sets the echo mode. The setEchoMode that
    // follows settles it either way.
    m_reveal->setChecked(false);
    m_key->setEchoMode(texts.secret ? QLineEdit::Password : QLineEdit::Normal);
    m_hint->setText(QString::fromUtf8(texts.hint));
}

PushSettings CPushSettingsDlg::Chosen()
{
    // The shown service's current text is folded in first. Whether a service is enabled comes from
    // the ticks, not from m_settings.
    keepFields();
    PushSettings s = m_settings;
    for (PushKind kind : kAllPushKinds)
        s[kind].enabled = m_list->item(static_cast<int>(kind))->checkState() == Qt::Checked;
    return s;
}

void CPushSettingsDlg::OnOK()
{
    const PushSettings chosen = Chosen();
    // A service turned on whose settings cannot make a request would fail at every alert:
    // the trader hears of it now.
    for (PushKind kind : kAllPushKinds) {
        if (!chosen[kind].enabled)
            continue;
        HttpRequest request;
        std::string problem;
        // Only a request is built, with a test note; nothing is sent. The first service that fails
        // is selected and its problem shown, and the file is left unwritten.
        if (!BuildPushRequest(kind, chosen[kind], TestNote(""), 0, request, problem)) {
            Select(kind);
            ShowMessageBox(this, QString::fromUtf8(PushKindName(kind)) + QStringLiteral("：") +
                                     QString::fromStdString(problem));
            return;
        }
    }
    // If saving fails, the dialog stays open with the edits intact.
    if (!chosen.Save(m_path)) {
        ShowMessageBox(this, QStringLiteral("推送设置保存失败，请检查Set/Push.ini是否可写！"));
        return;
    }
    hide();
}

void CPushSettingsDlg::OnTest()
{
    if (m_tester.joinable())
        endTest(); // the previous test has reported (the button was off until then)
    keepFields();
    const PushKind kind = m_shown;
    // The target, the time and the timing are copied into the thread's lambda, so later edits in
    // the dialog do not change a test already running.
    const PushTarget target = m_settings[kind];
    const std::string time =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    m_test->setEnabled(false);
    m_answer->setStyleSheet(QString());
    m_answer->setText(QStringLiteral("正在发送…"));
    m_tester = std::thread([this, kind, target, time, timing = m_timing] {
        const PushOutcome outcome = SendPush(kind, target, TestNote(time), timing, &m_stopTest, {});
        // Posted to the dialog: dropped if it is gone (it joins this thread first).
        QMetaObject::invokeMethod(
            this, [this, outcome] { showAnswer(outcome); }, Qt::QueuedConnection);
    });
}

void CPushSettingsDlg::showAnswer(const PushOutcome& outcome)
{
    // 测试 is enabled again only here, so the button cannot start a second test while one is still
    // sending.
    m_test->setEnabled(true);
    m_answer->setStyleSheet(outcome.ok ? QStringLiteral("color: #1a7f37;")
                                       : QStringLiteral("color: #c62828;"));
    m_answer->setText((outcome.ok ? QStringLiteral("发送成功：") : QStringLiteral("发送失败：")) +
                      QString::fromStdString(outcome.text));
}
