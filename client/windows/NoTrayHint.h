#pragma once

#include <QLabel>

#include <functional>

// A note beside the settings dialog's tray-flash switch, shown while this desktop has no
// notification area: the switch then cannot flash anything, and alerts open at once.
class CNoTrayHint : public QLabel
{
public:
    // `trayShown` is asked each time `dialog` is shown; the note sits right of `beside`.
    CNoTrayHint(QWidget* dialog, QWidget* beside, std::function<bool()> trayShown);

    static QString Text();
    void Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_beside;
    std::function<bool()> m_trayShown;
};
