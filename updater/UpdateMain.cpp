#include "base/files/ProgramFolder.h"
#include "base/http/CurlGlobal.h"
#include "base/version/VersionOption.h"
#include "updater/UpdateDlg.h"

#include <QApplication>

namespace {

const char* const kUsage =
    "Usage: Update [RunAsAdmin] [--version | --help]\n"
    "  Brings the client in this program folder up to the newest release: fetches the\n"
    "  update list of the installed version (Set/Set.ini, key num of section Version)\n"
    "  from the page server, downloads and runs its packets and starts the client again.\n"
    "  --version  print the version and end\n"
    "  --help     this text\n";

} // namespace

int main(int argc, char** argv)
{
    if (AnswerVersionOrHelp(argc, argv, "Update", MERIDEX_VERSION_TEXT, kUsage))
        return 0;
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
