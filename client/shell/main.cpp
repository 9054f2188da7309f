#include "base/http/CurlGlobal.h"
#include "client/app/BoxPlacement.h"
#include "client/shell/MERIDEXApp.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv)
{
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
