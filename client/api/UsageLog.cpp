/*
 * Collects a description of the machine, formats it and the session's start and exit times as two
 * "||"-joined records, and sends each record as a query parameter to userlog.php under the page
 * base URL. The login user, when one is known, is added to the first record at send time.
 */
#include "client/api/UsageLog.h"

#include "base/text/LocalText.h"
#include "client/api/ApiCall.h"
#include "client/api/LoginState.h"
#include "platform/SystemProbe.h"

#include <cstdio>

MachineDescription ProbeMachine(const std::string& browserVersion, const std::string& screen)
{
    MachineDescription m;
    m.networkAddress = SystemProbe::NetworkAddress();
    m.osName = SystemProbe::OsName();
    m.processor = SystemProbe::ProcessorName();
    m.memory = SystemProbe::Memory();
    m.browserVersion = browserVersion;
    m.screen = screen;
    return m;
}

// Field order is address, system, processor, memory, browser, screen, version; fields are not
// escaped, so a "||" inside one shifts the rest.
std::string UsageTable1(const MachineDescription& machine, const std::string& version)
{
    return machine.networkAddress + "||" + machine.osName + "||" + machine.processor + "||" +
           machine.memory + "||" + machine.browserVersion + "||" + machine.screen + "||" + version;
}

// Year and month are shifted from struct tm's offsets (1900 and 0); no field is zero-padded.
std::string UsageTime(const std::tm& time)
{
    char buf[80];
    std::snprintf(buf, sizeof buf, "%d-%d-%d-%d-%d-%d", time.tm_year + 1900, time.tm_mon + 1,
                  time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    return buf;
}

std::string UsageTable2(const std::string& networkAddress, const std::tm& start,
                        const std::tm& exit)
{
    return networkAddress + "||" + UsageTime(start) + "||" + UsageTime(exit);
}

// The records go out in order with a short connect bound and headers only. The first unanswered
// request ends the loop, so table2 is sent only after table1 was answered. A failed conversion
// sends the UTF-8 text unchanged.
void SendUsageLog(std::string table1, const std::string& table2, const ApiContext& ctx)
{
    const std::string base = ctx.pageBaseUrl();
    const std::string user = GetLoginUser();
    if (!user.empty())
        table1 += "||" + user;
    // The server stores the record in the local code page. Both records are encoded: a
    // processor name holds blanks, which would otherwise break the request line.
    const std::string local = TryUtf8ToLocal(table1).value_or(table1);
    for (const std::string& url : {base + "/soft/userlog.php?table1=" + UrlEncode(local),
                                   base + "/soft/userlog.php?table2=" + UrlEncode(table2)}) {
        HttpRequest request = MakeApiRequest(ctx, url, false, ConnectBound::Short);
        request.totalMs = ctx.limits.usageLogMs;
        request.headersOnly = true;
        if (!HttpExchange(request).answered)
            return;
    }
}
