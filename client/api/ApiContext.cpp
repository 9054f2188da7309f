/*
 * Reads the two base URLs from the url section of Set.ini, with an empty default, and builds a
 * context on the program folder.
 */
#include "client/api/ApiContext.h"

#include "base/files/ProgramFolder.h"
#include "base/ini/IniFile.h"

std::string ApiContext::apiBaseUrl() const
{
    return Ini::ReadString(setIniPath(), "url", "home", "");
}

std::string ApiContext::pageBaseUrl() const
{
    return Ini::ReadString(setIniPath(), "url", "page", "");
}

ApiContext DefaultApiContext()
{
    ApiContext ctx;
    ctx.programFolder = ProgramFolder();
    return ctx;
}
