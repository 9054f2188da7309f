#include "base/http/HttpExchange.h"

#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The size bound is inclusive: a body of exactly the bound is a whole reply, with or without
// a Content-Length; one byte more is not.
TEST(HttpExchange, BodyOfExactlyTheBoundIsAnswered)
{
    constexpr long long kBound = 4096;
    TestHttpServer server;
    const struct
    {
        long long size;
        bool chunked;
        bool answered;
    } cases[] = {{kBound, false, true},
                 {kBound, true, true},
                 {kBound + 1, false, false},
                 {kBound + 1, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.chunked ? " chunked" : " with length"));
        const std::string body(static_cast<std::size_t>(c.size), 'x');
        server.on("/body", [&](const httplib::Request&, httplib::Response& res) {
            if (!c.chunked) {
                res.set_content(body, "text/plain");
                return;
            }
            res.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) {
                sink.write(body.data(), body.size());
                sink.done();
                return true;
            });
        });
        HttpRequest request;
        request.url = server.url() + "/body";
        request.maxBodyBytes = kBound;
        const HttpReply reply = HttpExchange(request);
        EXPECT_EQ(reply.answered, c.answered) << reply.error;
        if (c.answered) {
            EXPECT_EQ(reply.body, body);
        }
    }
}

// A POST carries its body and type exactly as given (a large one without waiting for a
// "100 Continue"); a POST without a body still sends no body type, as the service expects.
TEST(HttpExchange, PostSendsItsBodyUnderItsType)
{
    TestHttpServer server;
    server.reply("/post", "ok");
    const std::string json = "{\"text\":\"浦发银行 涨停\"}";
    const std::string large(64 * 1024, 'y');
    const struct
    {
        std::string body;
        std::string type;
        std::string expectedType;
    } cases[] = {{json, "application/json; charset=utf-8", "application/json; charset=utf-8"},
                 {large, "text/plain", "text/plain"},
                 {"", "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        HttpRequest request;
        request.url = server.url() + "/post";
        request.post = true;
        request.body = c.body;
        request.contentType = c.type;
        const HttpReply reply = HttpExchange(request);
        ASSERT_TRUE(reply.answered) << reply.error;
        const auto sent = server.requestsTo("/post").back();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.body, c.body);
        const auto type = sent.headers.find("Content-Type");
        EXPECT_EQ(type == sent.headers.end() ? std::string() : type->second, c.expectedType);
        EXPECT_EQ(sent.headers.count("Expect"), 0u);
    }
}

} // namespace
