#include "client/windows/StockSearch.h"

#include "client/app/AppMessageBox.h"
#include "client/app/BoxPlacement.h"
#include "client/core/model/StockLookup.h"
#include "controls/NewBitComboBox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {
// The item's full text rides along; the list shows it without the line feed.
constexpr int kFullTextRole = Qt::UserRole + 1;
} // namespace

CStockSearch::CStockSearch(CNewBitComboBox* box, QWidget* owner, std::string dbPath)
    : QObject(box), m_box(box), m_owner(owner), m_dbPath(std::move(dbPath))
{
    // Enter never adds the typed text as an item; choosing an item does not search again,
    // since only the user's edits of the text start a search.
    m_box->setInsertPolicy(QComboBox::NoInsert);
    if (QLineEdit* edit = m_box->lineEdit())
        connect(edit, &QLineEdit::textEdited, this, &CStockSearch::OnTextEdited);
    m_box->view()->installEventFilter(this);
    m_box->view()->window()->installEventFilter(this);
}

bool CStockSearch::databaseSound(bool sound)
{
    if (!sound)
        ShowMessageBox(m_owner, QStringLiteral("数据文件损坏，请重新安装程序！"));
    return sound;
}

void CStockSearch::OnTextEdited(const QString& text)
{
    QLineEdit* edit = m_box->lineEdit();
    const int cursor = edit ? edit->cursorPosition() : 0;
    m_box->clear();
    m_box->setCurrentIndex(-1);
    if (edit) {
        edit->setText(text);
        edit->setCursorPosition(cursor);
    }
    const StockLookup::Result found = StockLookup::ByPrefix(m_dbPath, text.toStdString());
    if (found.items.empty()) {
        m_box->hidePopup();
        databaseSound(found.databaseSound);
        return;
    }
    for (const std::string& item : found.items) {
        const QString full = QString::fromStdString(item);
        m_box->addItem(full.chopped(1));
        m_box->setItemData(m_box->count() - 1, full, kFullTextRole);
    }
    // Adding items selects the first one and puts it into the edit: the typed text stays.
    m_box->setCurrentIndex(-1);
    if (edit) {
        edit->setText(text);
        edit->setCursorPosition(cursor);
    }
    m_box->update();
    m_box->showPopup();
    placeListUnderBox();
}

void CStockSearch::placeListUnderBox()
{
    // Qt places the list from its own idea of where the panel is, which a window manager may
    // never have told it: shift the list by what the X server says.
    QWidget* panel = m_box->window();
    const QPoint shift = WindowOnScreen(panel).topLeft() - panel->geometry().topLeft();
    if (shift.isNull())
        return;
    QWidget* list = m_box->view()->window();
    if (list != panel)
        list->move(list->pos() + shift);
}

QString CStockSearch::ItemText(int index) const
{
    return m_box->itemData(index, kFullTextRole).toString();
}

QString CStockSearch::ChooseStock()
{
    const int selected = m_box->currentIndex();
    if (selected < 0) {
        // Nothing chosen from the list: a typed code or name that names exactly one stock is
        // that stock.
        const QString text = m_box->currentText().trimmed();
        if (text.isEmpty()) {
            ShowMessageBox(m_owner, QStringLiteral("输入数据错误，请重新输入！"));
            return {};
        }
        const StockLookup::Result exact = StockLookup::Exact(m_dbPath, text.toStdString());
        if (!databaseSound(exact.databaseSound))
            return {};
        if (exact.items.size() == 1) {
            m_box->hidePopup();
            return QString::fromStdString(exact.items.front()).mid(1);
        }
        if (exact.items.size() > 1)
            ShowMessageBox(m_owner, QStringLiteral("多个股票符合条件，请从下拉菜单中选择，"
                                                   "或输入准确的股票代码或者中文名称！"));
        else if (m_box->count() == 0)
            ShowMessageBox(m_owner, QStringLiteral("没有找到该股票，请重新输入！"));
        else
            ShowMessageBox(m_owner, QStringLiteral("请从列表中选择股票数据！"));
        return {};
    }
    QString chosen = ItemText(selected);
    const QString text = m_box->currentText();
    if (selected == 0 && text != m_box->itemText(0)) {
        const StockLookup::Result exact = StockLookup::Exact(m_dbPath, text.toStdString());
        if (!databaseSound(exact.databaseSound)) {
            chosen.clear();
        } else if (exact.items.size() > 1) {
            ShowMessageBox(m_owner, QStringLiteral("多个股票符合条件，请从下拉菜单中选择，"
                                                   "或输入准确的股票代码或者中文名称！"));
            chosen.clear();
        } else {
            chosen = exact.items.empty() ? QString() : QString::fromStdString(exact.items.front());
        }
        if (chosen.isEmpty()) {
            ShowMessageBox(m_owner, QStringLiteral("输入错误，请重新输入"));
            m_box->setCurrentIndex(-1);
            m_box->setEditText(text);
            return {};
        }
    }
    return chosen.mid(1);
}

bool CStockSearch::pressOutsideList(QMouseEvent* press)
{
    // A press outside the open list only closes it: a button of the owner under the pointer
    // gets its click as well, so 添加 works the first time.
    QWidget* list = m_box->view()->window();
    const QPoint global = press->globalPosition().toPoint();
    if (list->rect().contains(list->mapFromGlobal(global)))
        return false;
    QWidget* owner = m_owner->window();
    auto* button =
        qobject_cast<QAbstractButton*>(owner->childAt(global - WindowOnScreen(owner).topLeft()));
    if (!button || !button->isEnabled())
        return false;
    m_box->hidePopup();
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    return true;
}

bool CStockSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == m_box->view()->window())
        return pressOutsideList(static_cast<QMouseEvent*>(event)) ||
               QObject::eventFilter(watched, event);
    // While the list is open, typing still goes to the edit; the arrows and Enter stay with
    // the list.
    if (event->type() == QEvent::KeyPress && m_box->lineEdit()) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
            break;
        default:
            if (!key->text().isEmpty() || key->key() == Qt::Key_Backspace ||
                key->key() == Qt::Key_Delete || key->key() == Qt::Key_Left ||
                key->key() == Qt::Key_Right || key->key() == Qt::Key_Home ||
                key->key() == Qt::Key_End) {
                QCoreApplication::sendEvent(m_box->lineEdit(), event);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
