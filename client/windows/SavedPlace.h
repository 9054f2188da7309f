#pragma once

#include <QPoint>
#include <QSize>

#include <optional>
#include <string>

// Where the user left a window, kept in section `Set` of Set.ini under keys named after the
// window (`<name>Left`, `<name>Top`, and `<name>Dock` for the panel's docked edge).
namespace SavedPlace {

struct Place
{
    QPoint topLeft;
    int dock = 0; // the edge a docked window rests at, 0 for none
};

void Save(const std::string& setIni, const std::string& name, const Place& place);

// The saved place of a window of `size`; nothing when none is saved or when too little of
// the window would be on any screen there to take hold of it (a screen gone since).
std::optional<Place> Load(const std::string& setIni, const std::string& name, QSize size);

} // namespace SavedPlace
