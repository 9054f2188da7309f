#pragma once

#include <QByteArray>
#include <QString>

// Whether a committed skin file is the one the generator renders. Pictures are compared as
// decoded pixels: the same size and frames, the magenta key exactly where either has it, and
// every other channel within 1, since font rasterisers and libraries differ by a rounding
// step between machines while a changed or missing picture differs by far more. Other files
// (the sounds) compare byte for byte. `why` says what differs.
bool SameSkinFile(const QByteArray& committed, const QByteArray& rendered, QString& why);
