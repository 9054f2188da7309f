#pragma once

#include <QRect>

class QMessageBox;
class QWidget;

// Where a top-level window is, as the X server has it (Qt's own idea when no server answers).
// Under a window manager Qt does not always learn a window's first, programmatic position.
QRect WindowOnScreen(QWidget* window);

// A box centred on the top-level window of `owner` (on the primary screen without one),
// kept inside the work area of the screen it lands on, so a docked or slid-away owner still
// gets a box the user can see.
void PlaceOverOwner(QWidget* box, QWidget* owner);

// The interface is Chinese: 确定 and 取消 whatever translations are installed.
void UseChineseButtons(QMessageBox* box);

// Qt's own Chinese texts for its standard dialogs and buttons; false when they are not
// installed.
bool InstallChineseTranslations();
