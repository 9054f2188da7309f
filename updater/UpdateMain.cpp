#include "base/files/ProgramFolder.h"
#include "base/http/CurlGlobal.h"
#include "updater/UpdateDlg.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Once, before any thread exists: the worker's transfers must not race to initialise it.
    const CurlGlobal curl;
    if (!curl.ok())
        return 1;
    QApplication app(argc, argv);
    // The window hides while a closing worker winds down; the program ends with the dialog.
    app.setQuitOnLastWindowClosed(false);
    // Also makes the program folder current, so "skin/..." resolves.
    const std::string folder = ProgramFolder();
    CUpdateDlg dlg(folder + "/");
    QObject::connect(&dlg, &QDialog::finished, &app, &QCoreApplication::quit);
    dlg.show();
    return app.exec();
}
