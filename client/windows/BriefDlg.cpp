/*
 * The main panel's building and its simple handlers. Create must run before the other methods: it
 * sets the Set.ini and SelfStock.ini paths, the docking timers, the web panels, the login dialog,
 * the title read from Set.ini, the buttons and the account menu. Buttons made from one table all
 * report to OnButton, which switches on their ids. Enter in the search box or on the panel adds
 * the chosen stock, and Escape is swallowed. PlaceAt follows the frame's placement, except that on
 * its first call a place saved in Set.ini wins. paintEvent draws the background colour, the skin
 * and the title clipped to its rectangle.
 */
#include "client/windows/BriefDlg.h"

#include "base/ini/IniFile.h"
#include "client/app/AppMessageBox.h"
#include "client/app/FrameEvent.h"
#include "client/web/ImpIDispatch.h"
#include "client/windows/LoginDlg.h"
#include "client/windows/SavedPlace.h"
#include "client/windows/StockSearch.h"
#include "client/windows/WindowShape.h"
#include "controls/NewBitComboBox.h"
#include "controls/SkinImage.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

namespace {
// Fills whatever part of the panel the skin bitmap does not cover.
const QColor kBackground(220, 240, 246);
// The title starts where a two-character name would and may run on to the minimise button:
// the product name is the executable's name, which does not fit two characters' width.
const QRect kTitleRect(122, 10, 86, 15);
} // namespace

CBriefDlg::CBriefDlg(IMainFrameAccess& frame, CImpIDispatch* bridge, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_frame(frame), m_bridge(bridge)
{
    setWindowTitle(QStringLiteral("MERIDEX"));
    m_background = Skin::Keyed(Skin::LoadBitmap(QStringLiteral("skin/back.bmp")));
    resize(kWidth + 1, kHeight);
}

CBriefDlg::~CBriefDlg()
{
    // The bridge outlives the panel; pages that are still going must reach nothing.
    if (m_bridge)
        m_bridge->Attach(nullptr, nullptr);
    // Joining waits for a watch-list fetch or a sync still running, so no worker outlives the
    // panel it reports to.
    m_syncWorker.join();
    m_listWorker.join();
}

void CBriefDlg::Create(int networkFlag)
{
    // Both paths sit in the Set directory under the program folder; the help link, hidePanel and
    // the watch-list writes use them.
    m_setIni = m_frame.ProgramFolder() + "/Set/Set.ini";
    m_selfStockIni = m_frame.ProgramFolder() + "/Set/SelfStock.ini";
    // Docking is set up first: it reads the taskbar height and wires the hide and slide timers.
    initDocking();
    setGeometry(0, 0, kWidth + 1, kHeight);
    createPanels(networkFlag);

    ApiContext api;
    api.programFolder = m_frame.ProgramFolder();
    // The login dialog's context carries only the program folder.
    m_loginDlg = std::make_unique<CLoginDlg>(api);
    m_loginDlg->SetMainPanel(this);

    // The product title is the [Version] name entry of Set.ini, read up to 255 characters.
    m_strTitle = QString::fromStdString(Ini::ReadString(m_setIni, "Version", "name", "", 255));
    createControls();
    createAccountMenu();
}

void CBriefDlg::createControls()
{
    m_searchBox = new CNewBitComboBox();
    m_searchBox->SetComboImages(QStringLiteral("skin/main_l.bmp"),
                                QStringLiteral("skin/main_r.bmp"),
                                QStringLiteral("skin/main_c.bmp"));
    // The rectangle runs from 27,41 to 180,183, so it includes the height of the drop-down list.
    m_searchBox->Create(CNewBitComboBox::DropDown, QRect(QPoint(27, 41), QPoint(180, 183)), this,
                        IDC_SEARCH);
    m_searchBox->SetComboFont(CNewBitComboBox::BoxFont());
    m_searchBox->update();
    // The stock search reads the local database in the program folder and works through this box.
    m_search = new CStockSearch(m_searchBox, this, m_frame.ProgramFolder() + "/meridex.db");
    // Both the line edit and the box are filtered, so Enter and Escape reach eventFilter whichever
    // of them has the focus.
    if (QLineEdit* edit = m_searchBox->lineEdit())
        edit->installEventFilter(this);
    m_searchBox->installEventFilter(this);

    // One row per button: the member, its skin image, id, position and tooltip; an empty tip sets
    // an empty tooltip.
    const struct
    {
        CImgBut* button;
        const char* image;
        int id;
        int x, y;
        const char* tip;
    } buttons[] = {
        {&m_btnAdd, "skin/add.bmp", IDC_ADD, 186, 40, ""},
        {&m_btnDiagn, "skin/Diagn.bmp", IDC_DIAGN, 240, 40, ""},
        {&m_btnSelf, "skin/self2.bmp", IDC_SELF, 19, 63, "自选股"},
        {&m_btnStar, "skin/star1.bmp", IDC_STAR, 118, 63, "鸮瞳排行"},
        {&m_btnZhen, "skin/zhen1.bmp", IDC_ZHEN, 210, 63, "个股诊断"},
        {&m_btnMin, "skin/main_min.bmp", IDC_MIN, 212, 0, ""},
        {&m_btnClose, "skin/main_close.bmp", IDC_CLOSE, 248, 0, ""},
        {&m_btnLogin, "skin/logingrey.bmp", IDC_LOGIN, 0, 479, "点击登陆"},
        {&m_btnSet, "skin/set.bmp", IDC_SET, 98, 479, "系统设置"},
        {&m_btnHelp, "skin/help.bmp", IDC_HELP, 195, 479, "帮助"},
    };
    for (const auto& b : buttons) {
        b.button->CreateButton(QString::fromLatin1(b.image), this, b.id, b.x, b.y);
        b.button->SetTooltipText(QString::fromUtf8(b.tip));
        connect(b.button, &CImgBut::Clicked, this, &CBriefDlg::OnButton);
    }
}

CImgBut* CBriefDlg::Button(int id)
{
    // Linear search over the ten buttons; an id none of them has, such as IDC_SEARCH, gives
    // nullptr.
    for (CImgBut* b : {&m_btnMin, &m_btnClose, &m_btnLogin, &m_btnSet, &m_btnAdd, &m_btnDiagn,
                       &m_btnSelf, &m_btnStar, &m_btnZhen, &m_btnHelp})
        if (b->Id() == id)
            return b;
    return nullptr;
}

void CBriefDlg::OnButton(int id)
{
    switch (id) {
    case IDC_MIN:
    // Minimise and close both only hide the panel and record that; neither ends the program.
    case IDC_CLOSE:
        hidePanel();
        break;
    case IDC_LOGIN:
        // Logged out, the login dialog opens afresh; logged in, the account menu pops up 10 pixels
        // below the cursor.
        if (!m_bLoggedIn) {
            m_loginDlg->show();
            m_loginDlg->ResetLoginDialog();
        } else {
            m_accountMenu->popup(QCursor::pos() + QPoint(0, 10));
        }
        break;
    case IDC_SET:
        PostCommand(m_frame.FrameObject(), Command::ShowSettings);
        break;
    case IDC_HELP:
        // The help address is the main url from Set.ini with a fixed path appended.
        OpenInBrowser(QString::fromStdString(Ini::ReadString(m_setIni, "url", "main", "", 255)) +
                          QStringLiteral("/stock/help/golden"),
                      this);
        break;
    case IDC_ADD:
        AddStock();
        break;
    case IDC_DIAGN:
        DiagnoseStock();
        break;
    case IDC_SELF:
        ShowSelfStocksTab();
        break;
    case IDC_STAR:
        ShowStarStocksTab();
        break;
    case IDC_ZHEN:
        ShowDiagnStockTab();
        break;
    default:
        break;
    }
}

void CBriefDlg::hidePanel()
{
    hide();
    // Records in Set.ini that the panel is hidden.
    Ini::WriteString(m_setIni, "Set", "bBriefShow", "0");
}

void CBriefDlg::AddStock()
{
    const QString stock = m_search->ChooseStock();
    // An empty choice means nothing was picked; nothing is posted and the tab stays as it is.
    if (stock.isEmpty())
        return;
    PostCommand(m_frame.FrameObject(), Command::AddToWatchList, stock);
    // The watch-list tab is brought forward so that the added stock can be seen.
    ShowSelfStocksTab();
}

void CBriefDlg::DiagnoseStock()
{
    const QString stock = m_search->ChooseStock();
    if (!stock.isEmpty())
        DiagnStock(stock.toStdString());
}

void CBriefDlg::PlaceAt(int x, int y)
{
    // The frame's first placement is the start's: the place the user left the panel wins, a
    // docked panel coming back docked at its edge.
    if (!m_placed) {
        // Set before the load, so a missing saved place is not looked for again on later calls.
        m_placed = true;
        if (const auto saved = SavedPlace::Load(m_setIni, "Brief", QSize(kWidth, kHeight))) {
            x = saved->topLeft.x();
            y = saved->topLeft.y();
            m_dockSide = static_cast<BriefDock::Side>(saved->dock);
            // While docked, windowRect reports m_dockRect, so it must hold the restored place:
            // saved 100,50 gives 100,50 to 393,563.
            m_dockRect = {x, y, x + kWidth, y + kHeight};
        }
    }
    setGeometry(x, y, kWidth, kHeight);
    // The login dialog covers the panel from the same corner, 502 pixels high.
    if (m_loginDlg)
        m_loginDlg->setGeometry(x, y, kWidth, 502);
}

void CBriefDlg::ShowFromFrame()
{
    // A docked panel is first placed by a show step without sliding; an undocked one is left where
    // it is.
    showStep(false);
    show();
    raise();
}

void CBriefDlg::HideFromFrame()
{
    hide();
}

void CBriefDlg::StartAutoLogin()
{
    m_loginDlg->AutoLogin();
}

void CBriefDlg::setTabImages(int tab)
{
    // Each tab button shows its "2" image when its tab is selected and its "1" image otherwise;
    // tab 2 gives self1, star2 and zhen1.
    m_btnSelf.SetButtonImage(tab == kSelfStocksTab ? QStringLiteral("skin/self2.bmp")
                                                   : QStringLiteral("skin/self1.bmp"));
    m_btnStar.SetButtonImage(tab == kStarStocksTab ? QStringLiteral("skin/star2.bmp")
                                                   : QStringLiteral("skin/star1.bmp"));
    m_btnZhen.SetButtonImage(tab == kDiagnStockTab ? QStringLiteral("skin/zhen2.bmp")
                                                   : QStringLiteral("skin/zhen1.bmp"));
}

void CBriefDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    painter.drawImage(QPoint(0, 0), m_background);
    QFont font;
    // Families in order of preference, so the title still finds a Chinese font on systems without
    // SimSun.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
    font.setPixelSize(12);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Clipping keeps a long title inside kTitleRect instead of drawing over the buttons.
    painter.setClipRect(kTitleRect);
    painter.drawText(kTitleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_strTitle);
}

void CBriefDlg::resizeEvent(QResizeEvent*)
{
    // The corners follow the final size (created 294 wide, placed 293 wide).
    updateDockMask();
}

bool CBriefDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter is consumed after adding, so the combo box does not act on the same key as well.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            AddStock();
            return true;
        }
        // Escape is consumed with nothing done.
        if (key->key() == Qt::Key_Escape)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CBriefDlg::keyPressEvent(QKeyEvent* event)
{
    // The same keys on the panel itself, when neither the box nor its line edit has the focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        AddStock();
        return;
    }
    if (event->key() == Qt::Key_Escape)
        return;
    QWidget::keyPressEvent(event);
}
