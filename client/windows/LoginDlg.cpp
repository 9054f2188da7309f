/*
 * Builds a frameless, skinned login window with edits, check boxes and image buttons at fixed
 * pixel positions. The login and the verification-code download each run on their own WorkerSlot
 * thread. StartLogin and StartCodeFetch refuse while either is running and copy what the worker
 * needs. The worker queues onLoginResult or onCodeResult back onto this object's thread, where the
 * running flag is cleared and the controls are updated. Result 1 saves the login and posts
 * LoginReported to the main panel, and result 2 switches on code mode. In code mode every failure
 * fetches a fresh code image, which paintEvent draws. A left-button drag on the dialog itself
 * moves the window.
 */
#include "client/windows/LoginDlg.h"

#include "base/ini/IniFile.h"
#include "client/api/LoginApi.h"
#include "client/api/LoginState.h"
#include "client/app/AppMessageBox.h"
#include "client/app/FrameEvent.h"
#include "client/core/model/SavedLogin.h"
#include "client/windows/WindowShape.h"
#include "controls/PictureEx.h"
#include "controls/SkinImage.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace {
const QSize kDialogSize(294, 502);
// Drawn only in code mode: the code background sits behind the code edit, and the downloaded image
// sits to its right.
const QRect kCodeBackground(68, 237, 73, 25);
const QRect kCodeImage(156, 238, 73, 25);
const QColor kControlGround(235, 235, 235);

// QString::fromStdString reads the bytes as UTF-8; this is used for strings from the settings
// file, the server and the workers.
QString fromUtf8(const std::string& s)
{
    return QString::fromStdString(s);
}
} // namespace

// The settings-file path is taken from the API context once. OnInitDialog runs last, after the
// skin images are loaded.
CLoginDlg::CLoginDlg(ApiContext api, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_api(std::move(api)),
      m_setIni(m_api.setIniPath()), m_user(new QLineEdit(this)), m_password(new QLineEdit(this)),
      m_code(new QLineEdit(this)), m_auto(new QCheckBox(QStringLiteral("自动登录"), this)),
      m_remember(new QCheckBox(QStringLiteral("记住密码"), this)), m_loading(new CPictureEx(this))
{
    setWindowTitle(QStringLiteral("用户登录"));
    m_background = Skin::Keyed(Skin::LoadBitmap(QStringLiteral("skin/loginbk.bmp")));
    m_codeBackground = Skin::LoadBitmap(QStringLiteral("skin/codebg.bmp"));
    OnInitDialog();
}

CLoginDlg::~CLoginDlg()
{
    // The workers report to this object: wait for them before anything of it goes.
    m_loginWorker.join();
    m_codeWorker.join();
}

void CLoginDlg::OnInitDialog()
{
    // The animation is prepared here, but the picture stays hidden until a login starts.
    if (m_loading->Load(QStringLiteral("skin/loading.gif")))
        m_loading->Draw();
    m_loading->move(130, 352);
    m_loading->hide();
    resize(kDialogSize);

    QPalette pal;
    pal.setColor(QPalette::Base, kControlGround);
    pal.setColor(QPalette::Window, kControlGround);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::black);
    const struct
    {
        QLineEdit* edit;
        QRect rect;
    } edits[] = {{m_user, {69, 164, 176, 20}},
                 {m_password, {69, 202, 176, 20}},
                 {m_code, {69, 238, 71, 23}}};
    for (const auto& e : edits) {
        e.edit->setGeometry(e.rect);
        e.edit->setFrame(false);
        e.edit->setPalette(pal);
        e.edit->setTextMargins(0, 2, 0, 0);
        e.edit->installEventFilter(this);
    }
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    // The code edit stays hidden until a login answers 2. showCodeControls shows and hides it
    // together with the refresh button.
    m_code->hide();
    for (QCheckBox* box : {m_remember, m_auto}) {
        box->setPalette(pal);
        box->setAutoFillBackground(true);
        box->setFocusPolicy(Qt::TabFocus);
        box->installEventFilter(this);
    }
    m_remember->setGeometry(68, 278, 80, 16);
    m_auto->setGeometry(176, 278, 80, 16);
    // Ticking auto-login ticks remember and unticking it unticks remember; not the reverse.
    connect(m_auto, &QCheckBox::clicked, this,
            [this](bool checked) { m_remember->setChecked(checked); });

    const struct
    {
        CImgBut* button;
        const char* image;
        int id;
        int x, y;
        const char* tip;
    } buttons[] = {
        {&m_btnLogin, "skin/login.bmp", IDC_LOGIN, 96, 315, "登录"},
        {&m_btnClose, "skin/close.bmp", IDC_CLOSE, 245, 0, "关闭"},
        {&m_btnRecode, "skin/recode.bmp", IDC_RECODE, 241, 242, "点击获取验证码"},
        {&m_btnForget, "skin/forget.bmp", IDC_FORGET, 0, 479, "忘记密码"},
        {&m_btnRegister, "skin/register.bmp", IDC_REGISTER, 146, 479, "免费注册"},
    };
    for (const auto& b : buttons) {
        b.button->CreateButton(QString::fromLatin1(b.image), this, b.id, b.x, b.y);
        b.button->SetTooltipText(QString::fromUtf8(b.tip));
        connect(b.button, &CImgBut::Clicked, this, &CLoginDlg::onButton);
    }
    // Hidden together with the code edit; showCodeControls shows both.
    m_btnRecode.hide();

    // Tab goes the way the dialog reads; the code edit takes part only while it is shown.
    // Enter logs in from each of them.
    m_btnLogin.setFocusPolicy(Qt::TabFocus);
    m_btnLogin.installEventFilter(this);
    setTabOrder(m_user, m_password);
    setTabOrder(m_password, m_code);
    setTabOrder(m_code, m_remember);
    setTabOrder(m_remember, m_auto);
    setTabOrder(m_auto, &m_btnLogin);
}

void CLoginDlg::resizeEvent(QResizeEvent*)
{
    // The corners follow the final size (the frame places the dialog 293 pixels wide).
    setMask(RoundedWindowRegion(size()));
}

CImgBut* CLoginDlg::Button(int id) const
{
    // The buttons are held by value, so the lookup walks their addresses. It returns the one whose
    // id matches, or nullptr for any other id.
    for (const CImgBut* b : {&m_btnLogin, &m_btnClose, &m_btnRecode, &m_btnForget, &m_btnRegister})
        if (b->Id() == id)
            return const_cast<CImgBut*>(b);
    return nullptr;
}

void CLoginDlg::onButton(int id)
{
    switch (id) {
    case IDC_LOGIN:
        StartLogin();
        break;
    case IDC_CLOSE:
        PostFrameMessage(m_mainPanel, FrameMessage::PanelMessage, Command::Exit);
        break;
    case IDC_RECODE:
        StartCodeFetch();
        break;
    case IDC_REGISTER:
        // The registration page is the configured main site address followed by the channel read
        // from the Version section.
        openSitePage(QStringLiteral("/register?chc=") +
                     fromUtf8(Ini::ReadString(m_setIni, "Version", "channel", "", 255)));
        break;
    case IDC_FORGET:
        openSitePage(QStringLiteral("/getpass"));
        break;
    default:
        break;
    }
}

void CLoginDlg::openSitePage(const QString& tail)
{
    OpenInBrowser(fromUtf8(Ini::ReadString(m_setIni, "url", "main", "", 255)) + tail, this);
}

void CLoginDlg::AutoLogin()
{
    const SavedLogin::Values saved = SavedLogin::Read(m_setIni);
    // Nothing is filled in when no user was saved, but the dialog is shown either way.
    if (!saved.user.empty()) {
        m_user->setText(fromUtf8(saved.user));
        m_auto->setChecked(saved.autoLogin == 1);
        m_remember->setChecked(saved.remember == 1);
        if (saved.autoLogin == 1) {
            if (!saved.password.empty()) {
                m_password->setText(fromUtf8(saved.password));
                // Auto mode silences the failure message box in onLoginResult for this one
                // attempt. It is cleared again when the login could not even start.
                m_autoMode = 1;
                if (!StartLogin())
                    m_autoMode = 0;
            }
        } else if (saved.remember == 1 && !saved.password.empty()) {
            m_password->setText(fromUtf8(saved.password));
        }
    }
    show();
    raise();
}

bool CLoginDlg::StartLogin()
{
    if (Busy())
        return false;
    const std::string user = m_user->text().toStdString();
    const std::string password = m_password->text().toStdString();
    // The code is sent only in code mode; otherwise an empty code goes with the login.
    const std::string code = m_codeMode ? m_code->text().toStdString() : std::string();
    const ApiContext api = m_api;
    SetLoginUser(user, password);
    // The worker gets copies of everything it needs and hands its result back to this
    // thread; the destructor joins it before this object goes.
    const bool started = m_loginWorker.start([api, user, password, code, this] {
        std::string error;
        const int result = ApiLogin(user, password, code, error, api);
        QMetaObject::invokeMethod(
            this, [=] { onLoginResult(result, error, user, password); }, Qt::QueuedConnection);
    });
    if (!started)
        return false;
    // Set only once the worker has started. Until onLoginResult clears the flag, Busy refuses
    // further logins and code fetches, and EnableInput leaves the controls disabled.
    m_loginRunning = true;
    m_loading->show();
    setInputEnabled(false);
    return true;
}

void CLoginDlg::onLoginResult(int result, const std::string& error, const std::string& user,
                              const std::string& password)
{
    // Cleared first so that the StartCodeFetch below is not refused by Busy.
    m_loginRunning = false;
    // On success the loading picture stays up and the controls stay disabled; the main panel takes
    // over from here.
    if (result == 1) {
        // The check boxes' state at the moment the answer arrives decides what is saved with the
        // name and password.
        SavedLogin::WriteAfterLogin(m_setIni, user, password, m_auto->isChecked(),
                                    m_remember->isChecked());
        // Kept so that KeepLoginForAutoLogin can save this login later.
        m_loggedInUser = user;
        m_loggedInPassword = password;
        PostFrameMessage(m_mainPanel, FrameMessage::PanelMessage, Command::LoginReported);
    } else {
        setInputEnabled(true);
        m_loading->hide();
        // Result 2 switches on code mode, which stays on until ResetLoginDialog.
        if (result == 2) {
            m_codeMode = 1;
            showCodeControls(true);
        }
        // Every failed attempt in code mode brings a new code: each one is good for one try.
        if (m_codeMode)
            StartCodeFetch();
        if (!m_autoMode)
            ShowMessageBox(this, MessageBoxRequest{fromUtf8(error),
                                                   {},
                                                   MessageBoxRequest::Buttons::Ok,
                                                   MessageBoxRequest::Icon::Warning});
    }
    // Auto mode covers only one attempt, whatever its result. The signal is emitted last, after
    // the controls have been updated.
    m_autoMode = 0;
    Q_EMIT LoginFinished(result);
}

bool CLoginDlg::StartCodeFetch()
{
    if (Busy())
        return false;
    const ApiContext api = m_api;
    // The worker copies only the API context. Its result carries a file path that onCodeResult
    // loads.
    const bool started = m_codeWorker.start([api, this] {
        const CodeImageResult result = FetchVerificationCode({}, api);
        QMetaObject::invokeMethod(
            this, [=] { onCodeResult(result); }, Qt::QueuedConnection);
    });
    // While the download runs, Busy also refuses a login until the code result arrives.
    if (started)
        m_codeRunning = true;
    return started;
}

void CLoginDlg::onCodeResult(const CodeImageResult& result)
{
    m_codeRunning = false;
    using Outcome = CodeImageResult::Outcome;
    switch (result.outcome) {
    case Outcome::Ready:
        // The image is read from the file the download names, and update repaints it in the code
        // area.
        m_codeImage = QImage(fromUtf8(result.path));
        update();
        Q_EMIT CodeImageShown();
        break;
    case Outcome::NetworkError:
        ShowMessageBox(this, fromUtf8(result.message));
        break;
    case Outcome::WriteError:
        ShowMessageBox(this, MessageBoxRequest{fromUtf8(result.message),
                                               {},
                                               MessageBoxRequest::Buttons::Ok,
                                               MessageBoxRequest::Icon::Error});
        break;
    // These two outcomes change nothing, so any earlier code image stays on screen.
    case Outcome::NotOk:
    case Outcome::Incomplete:
        break;
    }
}

void CLoginDlg::ResetLoginDialog()
{
    m_password->clear();
    m_codeMode = 0;
    m_code->clear();
    showCodeControls(false);
}

void CLoginDlg::EnableInput()
{
    // While a login runs, the controls stay disabled and the loading picture stays shown;
    // onLoginResult restores them on failure.
    if (m_loginRunning)
        return;
    setInputEnabled(true);
    m_loading->hide();
}

void CLoginDlg::ForAnotherUser()
{
    m_auto->setChecked(false);
    m_remember->setChecked(false);
    m_loggedInUser.clear();
    m_loggedInPassword.clear();
}

void CLoginDlg::KeepLoginForAutoLogin()
{
    const SavedLogin::Values saved = SavedLogin::Read(m_setIni);
    // Acts only for the user who logged in during this session, and only when the saved settings
    // already ask for automatic login. Remember is then forced on as well.
    if (saved.autoLogin != 1 || m_loggedInUser.empty() || saved.user != m_loggedInUser)
        return;
    SavedLogin::WriteAfterLogin(m_setIni, m_loggedInUser, m_loggedInPassword, true, true);
    m_auto->setChecked(true);
    m_remember->setChecked(true);
}

void CLoginDlg::setInputEnabled(bool enabled)
{
    // The code edit and the check boxes are left as they are.
    m_user->setEnabled(enabled);
    m_password->setEnabled(enabled);
    m_btnLogin.setEnabled(enabled);
}

void CLoginDlg::showCodeControls(bool show)
{
    m_code->setVisible(show);
    m_btnRecode.setVisible(show);
    // The repaint adds or removes the code area, which paintEvent draws according to m_codeMode.
    update();
}

void CLoginDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Filled first so that any part the background image does not cover takes the control colour.
    painter.fillRect(rect(), kControlGround);
    painter.drawImage(QPoint(0, 0), m_background);
    if (m_codeMode) {
        painter.drawImage(kCodeBackground, m_codeBackground);
        if (!m_codeImage.isNull())
            painter.drawImage(kCodeImage, m_codeImage);
    }
}

bool CLoginDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter in any filtered child (the edits, the check boxes or the login button) starts a
        // login and is consumed. Escape is consumed and does nothing.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            StartLogin();
            return true;
        }
        if (key->key() == Qt::Key_Escape)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CLoginDlg::keyPressEvent(QKeyEvent* event)
{
    // The same keys are handled when the dialog itself has focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        StartLogin();
        return;
    }
    if (event->key() == Qt::Key_Escape)
        return;
    QWidget::keyPressEvent(event);
}

void CLoginDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // The cursor's offset from the window's top-left corner is kept, so mouseMoveEvent moves
        // the window without jumping. Only presses that reach the dialog itself start a drag.
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
}

void CLoginDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void CLoginDlg::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}
