#include "client/windows/SavedPlace.h"

#include "base/ini/IniFile.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

namespace SavedPlace {
namespace {
// A docked panel rests two pixels above the screen; this much of a window on a screen is
// enough to see it and drag it back.
constexpr int kVisibleWidth = 40;
constexpr int kVisibleHeight = 10;
constexpr int kMissing = -100000;
} // namespace

void Save(const std::string& setIni, const std::string& name, const Place& place)
{
    Ini::WriteString(setIni, "Set", name + "Left", std::to_string(place.topLeft.x()));
    Ini::WriteString(setIni, "Set", name + "Top", std::to_string(place.topLeft.y()));
    Ini::WriteString(setIni, "Set", name + "Dock", std::to_string(place.dock));
}

std::optional<Place> Load(const std::string& setIni, const std::string& name, QSize size)
{
    const int x = Ini::ReadInt(setIni, "Set", name + "Left", kMissing);
    const int y = Ini::ReadInt(setIni, "Set", name + "Top", kMissing);
    if (x == kMissing || y == kMissing)
        return std::nullopt;
    const QRect window(QPoint(x, y), size);
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = window.intersected(screen->geometry());
        if (shown.width() >= kVisibleWidth && shown.height() >= kVisibleHeight) {
            const int dock = Ini::ReadInt(setIni, "Set", name + "Dock", 0);
            return Place{QPoint(x, y), dock >= 1 && dock <= 4 ? dock : 0};
        }
    }
    return std::nullopt;
}

} // namespace SavedPlace
