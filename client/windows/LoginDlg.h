#pragma once

#include "client/api/ApiContext.h"
#include "client/api/WorkerSlot.h"
#include "controls/ImgBut.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <string>

class CPictureEx;
class QCheckBox;
class QLineEdit;
struct CodeImageResult;

// The login dialog: user name, password, remember and auto-login, and the verification code
// when the server asks for one. The login and the code download run on worker threads that
// never touch a widget: they hand their results back to the user-interface thread, which
// updates the controls in the product's order. A successful login is reported to the main
// panel (panel message 10027); the panel hides the dialog once the login has completed.
class CLoginDlg : public QWidget
{
    Q_OBJECT
public:
    // Control ids.
    enum
    {
        IDC_AUTO = 1001,
        IDC_REMEMBER = 1002,
        IDC_PASSWORD = 1007,
        IDC_USER = 1008,
        IDC_CODE = 1009,
        IDC_LOADING = 1010,
        IDC_LOGIN = 10030,
        IDC_CLOSE = 10032,
        IDC_REGISTER = 10034,
        IDC_FORGET = 10035,
        IDC_RECODE = 10036
    };

    explicit CLoginDlg(ApiContext api, QWidget* parent = nullptr);
    ~CLoginDlg() override;

    // Where the login result and the close button's exit go (the main panel).
    void SetMainPanel(QObject* panel) { m_mainPanel = panel; }
    // Reads the saved login, logs in when auto-login is saved with a password, shows itself.
    void AutoLogin();
    // Empties the password, leaves the code mode, empties and hides the code controls.
    void ResetLoginDialog();
    // After exit or change of user: the controls enabled again, the loading picture hidden.
    void EnableInput();
    // Shown for another user: nothing of the previous user's choices carries over.
    void ForAnotherUser();
    // Automatic login was switched on in the settings while logged in: the login of this
    // session is saved so that the next start logs in by itself.
    void KeepLoginForAutoLogin();
    // Starts a login unless one or a code download is running; false when ignored.
    bool StartLogin();
    // Starts a code download unless one or a login is running; false when ignored.
    bool StartCodeFetch();

    bool CodeMode() const { return m_codeMode; }
    bool Busy() const { return m_loginRunning || m_codeRunning; }
    QLineEdit* UserEdit() const { return m_user; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QLineEdit* CodeEdit() const { return m_code; }
    QCheckBox* AutoBox() const { return m_auto; }
    QCheckBox* RememberBox() const { return m_remember; }
    CImgBut* Button(int id) const;
    CPictureEx* LoadingPicture() const { return m_loading; }

Q_SIGNALS:
    // A login attempt ended with `result` (1, 2 or 0) after the controls were updated.
    void LoginFinished(int result);
    // A new verification-code image is shown.
    void CodeImageShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void onButton(int id);
    void onLoginResult(int result, const std::string& error, const std::string& user,
                       const std::string& password);
    void onCodeResult(const CodeImageResult& result);
    void setInputEnabled(bool enabled);
    void showCodeControls(bool show);
    void openSitePage(const QString& tail);

    ApiContext m_api;
    std::string m_setIni;
    QPointer<QObject> m_mainPanel;
    QImage m_background;
    QImage m_codeBackground;
    QImage m_codeImage;
    int m_codeMode = 0;
    int m_autoMode = 0;
    bool m_loginRunning = false;
    bool m_codeRunning = false;
    bool m_dragging = false;
    // The last successful login of this session, for automatic login chosen later.
    std::string m_loggedInUser;
    std::string m_loggedInPassword;
    QPoint m_dragOffset;

    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_code;
    QCheckBox* m_auto;
    QCheckBox* m_remember;
    CPictureEx* m_loading;
    CImgBut m_btnLogin;
    CImgBut m_btnClose;
    CImgBut m_btnRecode;
    CImgBut m_btnForget;
    CImgBut m_btnRegister;

    // Last members: joined first at destruction, while everything they report to exists.
    WorkerSlot m_loginWorker;
    WorkerSlot m_codeWorker;
};
