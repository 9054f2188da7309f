/*
 * Checks the watch-list calls against a stub server. Each request is a GET whose query carries the
 * access key and type=1. Writes and deletes also carry the codes in a data parameter, with the
 * local '|' separator turned into commas. Reads keep only well-formed codes from the server list.
 */
#include "ApiTestFixture.h"

#include "client/api/WatchListApi.h"

namespace {

TEST_F(ApiTest, WatchListCallsCarryKeyTypeAndCommaJoinedData)
{
    SetAccessKey("K9");
    server.reply("/api/action/read", R"({"code":200,"list":[]})");
    server.reply("/api/action/write", R"({"code":200})");
    server.reply("/api/action/delete", R"({"code":200})");
    std::string text;
    EXPECT_EQ(ApiReadWatchList(text, ctx), 1);
    EXPECT_EQ(text, "") << "an empty server list empties the local one";
    EXPECT_EQ(ApiWriteWatchList("600000|000001|i000001", ctx), 1);
    EXPECT_EQ(ApiDeleteWatchList("i000001", ctx), 1);

    // requestsTo(...).at(0) takes the first request sent to each path. The write shows
    // "600000|000001|i000001" going out as data=600000,000001,i000001, in the same order.
    EXPECT_EQ(server.requestsTo("/api/action/read").at(0).target,
              "/api/action/read?accesskey=K9&type=1");
    EXPECT_EQ(server.requestsTo("/api/action/write").at(0).target,
              "/api/action/write?accesskey=K9&data=600000,000001,i000001&type=1");
    EXPECT_EQ(server.requestsTo("/api/action/delete").at(0).target,
              "/api/action/delete?accesskey=K9&data=i000001&type=1");
    for (const auto& r : server.requests())
        EXPECT_EQ(r.method, "GET");
}

TEST_F(ApiTest, ServerEntriesOfAnyOtherFormAreLeftOut)
{
    // Only six digits, or "i" and six digits, reach SelfStock.ini.
    server.reply("/api/action/read",
                 R"({"code":200,"list":[{"stockcode":"600000"},{"stockcode":"60000"},)"
                 R"({"stockcode":"6000001"},{"stockcode":"60000a"},{"stockcode":"600\u0000000"},)"
                 R"({"stockcode":"600|01"},{"stockcode":"I000001"},{"stockcode":"i00001"},)"
                 R"({"stockcode":"i000001"},{"stockcode":"300750\n"},{"stockcode":""},)"
                 R"({"stockcode":"300750"}]})");
    std::string text;
    EXPECT_EQ(ApiReadWatchList(text, ctx), 1);
    // Of the twelve entries, only the first, ninth and last are six digits or a lower-case i plus
    // six digits. They are kept in server order and joined with '|'.
    EXPECT_EQ(text, "600000|i000001|300750");
}

} // namespace
