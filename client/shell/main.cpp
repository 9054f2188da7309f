#include "base/http/CurlGlobal.h"
#include "base/version/VersionOption.h"
#include "client/app/BoxPlacement.h"
#include "client/shell/MERIDEXApp.h"

#include <QApplication>
#include <QFileInfo>

namespace {

const char* const kUsage =
    "Usage: MERIDEX [--toggle | --version | --help] [Qt options]\n"
    "  The stock-alert client. Its program folder is the folder of the executable:\n"
    "  Set/ with the settings, skin/, meridex.db.\n"
    "  --toggle   ask the running client to act as if the boss key was pressed\n"
    "             (exit status 1 when no client runs)\n"
    "  --version  print the version and end\n"
    "  --help     this text\n";

} // namespace

int main(int argc, char** argv)
{
    if (AnswerVersionOrHelp(argc, argv, "MERIDEX", MERIDEX_VERSION_TEXT, kUsage))
        return 0;
    if (IsToggleRequest(argc, argv))
        return SendToggleRequest(argc, argv);
    // Before any thread starts: the frame's workers use libcurl.
    CurlGlobal curl;
    ChooseDisplayPlatform(argc, argv);
    QApplication app(argc, argv);
    // The application name is the executable's file name, as the process list sees it: the
    // single-instance check, Softname and the boxes' caption all go by it.
    QApplication::setApplicationName(QFileInfo(QApplication::applicationFilePath()).fileName());
    InstallChineseTranslations();
    int rc = 0;
    {
        CMERIDEXApp client;
        if (!client.InitInstance())
            return 0;
        rc = QApplication::exec();
    }
    return rc;
}
