#pragma once

#include "tests/support/TempFolder.h"
#include "tests/support/TestHttpServer.h"

#include "base/http/CookieStore.h"
#include "base/ini/IniFile.h"
#include "client/api/ApiContext.h"
#include "client/api/LoginState.h"

#include <filesystem>
#include <gtest/gtest.h>

// A program folder with Set/Set.ini pointing both base URLs at an in-process server, bounds
// that are tight only where the server stalls, and a fresh login state.
class ApiTest : public ::testing::Test
{
protected:
    ApiTest()
    {
        std::filesystem::create_directories(folder.file("Set"));
        std::filesystem::create_directories(folder.file("skin"));
        setBaseUrl(server.url());
        ctx.programFolder = folder.path();
        relaxBounds();
        ClearLogin();
        SetSessionCookie("");
        SetShowAdFlag(true);
        CookieStore::instance().clear();
    }

    void setBaseUrl(const std::string& url)
    {
        ASSERT_TRUE(Ini::WriteString(setIni(), "url", "home", url));
        ASSERT_TRUE(Ini::WriteString(setIni(), "url", "page", url));
    }
    std::string setIni() const { return folder.file("Set/Set.ini"); }

    // Bounds wide enough that no machine, however slow or loaded, turns a reply the server
    // gives into a time-out.
    void relaxBounds()
    {
        ctx.limits = ApiLimits();
        ctx.limits.usageLogMs = ctx.limits.exchangeMs;
    }
    // The server holds `path` without answering; tight bounds keep the wait short. The
    // outcome is a failure on any machine, so the bounds decide no result.
    void stall(const std::string& path)
    {
        server.stall(path);
        ctx.limits.shortConnectMs = 1000;
        ctx.limits.exchangeMs = 1000;
        ctx.limits.usageLogMs = 1000;
        ctx.limits.lowSpeedSeconds = 1;
    }
    std::string closedUrl() const
    {
        return "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort());
    }

    TempFolder folder;
    TestHttpServer server;
    ApiContext ctx;
};
