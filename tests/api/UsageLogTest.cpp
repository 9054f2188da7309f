/*
 * Tests how usage records are built and sent. Two builders join machine fields or timestamps with
 * "||", and SendUsageLog sends the two records one after the other to the usage path. When a user
 * is logged in, the name is appended to the first record, which is then sent in the local code
 * page. A small socket server that hangs up on every connection checks that a failed first request
 * stops the second.
 */
#include "ApiTestFixture.h"

#include "base/text/LocalText.h"
#include "client/api/UsageLog.h"

#include <atomic>
#include <poll.h>

namespace {

// Accepts connections on a free loopback port and closes each at once, counting them.
class HangUpServer
{
public:
    // Binding to port 0 on loopback lets the kernel pick a free port, which getsockname then reads
    // back. Any failure aborts, since the tests cannot run without the listener.
    HangUpServer() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            std::abort();
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd p{m_fd, POLLIN, 0};
                // The 50 ms poll timeout bounds how long the thread takes to notice m_stop after
                // the destructor sets it.
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                const int c = ::accept(m_fd, nullptr, nullptr);
                if (c >= 0) {
                    ++m_connections;
                    ::close(c);
                }
            }
        });
    }
    ~HangUpServer()
    {
        // The thread is stopped and joined before the descriptor is closed, so it never polls a
        // closed socket.
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    HangUpServer(const HangUpServer&) = delete;
    HangUpServer& operator=(const HangUpServer&) = delete;

    int port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    int m_fd;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    // Incremented by the accept thread and read by the test thread, hence atomic.
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

const MachineDescription kMachine{"00-11-22-aa-bb-cc",
                                  "Debian GNU/Linux 12 (bookworm)",
                                  "Intel(R) Core(TM) i5 CPU @ 2.0GHz",
                                  "7961M",
                                  "108",
                                  "1920:1080"};

// Fills only the date and time fields, turning calendar values into the tm offsets: for example,
// 2014-3 becomes tm_year 114 and tm_mon 2.
std::tm at(int y, int mo, int d, int h, int mi, int s)
{
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return t;
}

TEST(UsageRecords, FieldsJoinedBySeparators)
{
    EXPECT_EQ(UsageTable1(kMachine, "2.10"),
              "00-11-22-aa-bb-cc||Debian GNU/Linux 12 (bookworm)||Intel(R) Core(TM) i5 CPU @ "
              "2.0GHz||7961M||108||1920:1080||2.10");
    MachineDescription noOs = kMachine;
    noOs.osName.clear();
    // An empty field still keeps both separators, which leaves four bars in a row.
    EXPECT_NE(UsageTable1(noOs, "2.10").find("cc||||Intel"), std::string::npos);
    // Numbers are written without zero padding, so 09:07:08 becomes "9-7-8".
    EXPECT_EQ(UsageTable2("00-11-22-aa-bb-cc", at(2014, 3, 5, 9, 7, 8), at(2014, 3, 5, 17, 0, 0)),
              "00-11-22-aa-bb-cc||2014-3-5-9-7-8||2014-3-5-17-0-0");
}

TEST_F(ApiTest, UsageLogSendsBothRecordsEncoded)
{
    const std::string table1 = UsageTable1(kMachine, "2.10");
    const std::string table2 = "00-11-22-aa-bb-cc||2014-3-5-9-7-8||2014-3-5-17-0-0";

    SendUsageLog(table1, table2, ctx);
    auto sent = server.requestsTo("/soft/userlog.php");
    ASSERT_EQ(sent.size(), 2u);
    // With nobody logged in, the first record arrives exactly as built.
    EXPECT_EQ(sent[0].params.find("table1")->second, table1) << "nobody logged in: no user";
    EXPECT_EQ(sent[1].params.find("table2")->second, table2);
    // Even '-' and '|' are percent-encoded in the query, as %2D and %7C.
    EXPECT_NE(sent[1].target.find("table2=00%2D11%2D22%2Daa%2Dbb%2Dcc%7C%7C2014%2D3%2D5"),
              std::string::npos);
    EXPECT_EQ(sent[0].headers.find("User-Agent")->second, "my brower");

    SetLoginUser("张三", "pw");
    SendUsageLog(table1, table2, ctx);
    sent = server.requestsTo("/soft/userlog.php");
    ASSERT_EQ(sent.size(), 4u);
    // The logged-in name is appended after "||", and the record is converted to the local code
    // page.
    EXPECT_EQ(sent[2].params.find("table1")->second, Utf8ToLocal(table1 + "||张三"));
}

TEST_F(ApiTest, UsageLogGivesUpAfterAFailedFirstRequest)
{
    stall("/soft/userlog.php");
    SendUsageLog("a", "b", ctx);
    // A stalled first request means the second record is never sent.
    EXPECT_EQ(server.requestsTo("/soft/userlog.php").size(), 1u);

    // A server that hangs up without a reply: the second record is not tried either.
    HangUpServer hangUp;
    setBaseUrl("http://127.0.0.1:" + std::to_string(hangUp.port()));
    SendUsageLog("a", "b", ctx);
    // A single connection shows the second record was not attempted after the hang-up.
    EXPECT_EQ(hangUp.connections(), 1);
}

} // namespace
