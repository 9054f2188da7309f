// The baseline of the client's memory figure: a bare Qt WebEngine program with Qt's default
// settings showing the same three pages of the local service.
#include <QApplication>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_bare_panels <url> <url> <url>\n");
        return 2;
    }
    QWebEngineView views[3];
    for (int i = 0; i < 3; ++i) {
        views[i].resize(287, 391);
        views[i].move(10 + 300 * i, 10);
        views[i].load(QUrl(QString::fromLocal8Bit(argv[i + 1])));
        views[i].show();
    }
    return QApplication::exec();
}
