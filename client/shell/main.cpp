#include "base/http/CurlGlobal.h"
#include "client/app/BoxPlacement.h"
#include "client/shell/MERIDEXApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (IsToggleRequest(argc, argv))
        return SendToggleRequest(argc, argv);
    // Before any thread starts: the frame's workers use libcurl.
    CurlGlobal curl;
    ChooseDisplayPlatform(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MERIDEX"));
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
