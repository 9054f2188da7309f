#pragma once

#include <QObject>
#include <QString>

#include <string>

class CNewBitComboBox;
class QMouseEvent;
class QWidget;

// The stock search of the main panel's search box: a prefix search over the stock database
// as the user types, and the choice of a stock for the add and diagnose buttons. Messages
// are boxes owned by the panel.
class CStockSearch : public QObject
{
    Q_OBJECT
public:
    // `box` is an editable combo; `dbPath` the stock database ("meridex.db" of the program
    // folder).
    CStockSearch(CNewBitComboBox* box, QWidget* owner, std::string dbPath);

    // The prefix search for the typed text: at most five items, the list dropped down.
    void OnTextEdited(const QString& text);
    // The chosen stock: the selected item (or, for an edited first item, the exact match of
    // the text) without its leading space and with its line feed; empty after a message.
    QString ChooseStock();

    // The full text of item `index` (" codename\n").
    QString ItemText(int index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool databaseSound(bool sound);
    void placeListUnderBox();
    bool pressOutsideList(QMouseEvent* press);

    CNewBitComboBox* m_box;
    QWidget* m_owner;
    std::string m_dbPath;
};
