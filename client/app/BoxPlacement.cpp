/*
 * Positions message boxes: a box is centred over its owner's top-level window as the window system
 * reports it, or over the primary screen's work area, and then clamped into the work area of the
 * screen it lands on. Also forces Chinese button texts and loads Qt's Chinese translations.
 */
#include "client/app/BoxPlacement.h"

#include "platform/windowpos/WindowPosition.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTranslator>
#include <QWidget>

#include <algorithm>

QRect WindowOnScreen(QWidget* window)
{
    // The window system is asked only once the native window exists and is visible; otherwise Qt's
    // own geometry is used.
    QWidget* top = window->window();
    if (top->testAttribute(Qt::WA_WState_Created) && top->isVisible())
        if (const auto r = WindowPosition::OnScreen(top->winId()))
            return QRect(r->x, r->y, r->width, r->height);
    return top->geometry();
}

void PlaceOverOwner(QWidget* box, QWidget* owner)
{
    // Sized first, so the centring uses the box's final size.
    box->adjustSize();
    const QSize size = box->size();
    QScreen* primary = QGuiApplication::primaryScreen();
    QRect anchor;
    if (owner && owner->window()->isVisible())
        anchor = WindowOnScreen(owner);
    else if (primary)
        anchor = primary->availableGeometry();
    else
        return;
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = primary;
    QPoint topLeft = anchor.center() - QPoint(size.width() / 2, size.height() / 2);
    if (screen) {
        const QRect area = screen->availableGeometry();
        // The max keeps the range valid when the box is wider than the area, and the left edge
        // wins. E.g. area 0..1919, width 400, x 1700 clamps to 1520.
        topLeft.setX(std::clamp(topLeft.x(), area.left(),
                                std::max(area.left(), area.right() + 1 - size.width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(),
                                std::max(area.top(), area.bottom() + 1 - size.height())));
    }
    box->move(topLeft);
}

void UseChineseButtons(QMessageBox* box)
{
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->setText(QStringLiteral("确定"));
    if (QAbstractButton* cancel = box->button(QMessageBox::Cancel))
        cancel->setText(QStringLiteral("取消"));
}

bool InstallChineseTranslations()
{
    // Parented to the application so it lives as long as it; deleted at once if loading fails.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
