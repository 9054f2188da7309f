// Renders every skin picture and alert sound.
//   skingen <folder>          writes the files into <folder>
//   skingen --check <folder>  exits with 1 when a file there differs from what it renders
//   skingen --icons <folder>  writes the program's icon in the hicolor sizes below <folder>
//   skingen --help            the usage line
#include "tools/skingen/SkinCompare.h"
#include "tools/skingen/SkinStyle.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

SkinSet Render()
{
    SkinSet skin;
    AddButtons(skin);
    AddBackgrounds(skin);
    AddPictures(skin);
    AddSounds(skin);
    return skin;
}

int Write(const SkinSet& skin, const QString& folder)
{
    for (const auto& [name, bytes] : skin) {
        const QString path = folder + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("%zu files written to %s\n", skin.size(), qPrintable(folder));
    return 0;
}

// The desktop's icon theme sizes, each drawn at its own size rather than scaled, so the small
// ones stay sharp.
SkinSet RenderIcons()
{
    SkinSet icons;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            Style::Logo(p, QRect(0, 0, size, size));
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        icons[QStringLiteral("hicolor/%1x%1/apps/meridex.png").arg(size)] = bytes;
    }
    return icons;
}

int Check(const SkinSet& skin, const QString& folder)
{
    int differing = 0;
    for (const auto& [name, bytes] : skin) {
        QFile in(folder + QLatin1Char('/') + name);
        QString why = QStringLiteral("missing");
        if (!in.open(QIODevice::ReadOnly) || !SameSkinFile(in.readAll(), bytes, why)) {
            std::fprintf(stderr, "differs: %s (%s)\n", qPrintable(name), qPrintable(why));
            ++differing;
        }
    }
    return differing == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Text is drawn off screen; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const char* const usage = "usage: skingen [--check | --icons] <folder>\n";
    if (args.size() == 2 && args[1] == QLatin1String("--help")) {
        std::fputs(usage, stdout);
        return 0;
    }
    // A folder name that starts with "-" is taken for a mistyped option, not written into.
    const bool check = args.size() == 3 && args[1] == QLatin1String("--check");
    const bool icons = args.size() == 3 && args[1] == QLatin1String("--icons");
    const bool write = args.size() == 2;
    if ((!check && !icons && !write) || args.back().startsWith(QLatin1Char('-'))) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (icons)
        return Write(RenderIcons(), args[2]);
    return check ? Check(Render(), args[2]) : Write(Render(), args[1]);
}
