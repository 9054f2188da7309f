/*
 * Helpers that drive a running service over HTTP and read its JSON replies. GetJson and PostJson
 * hand the reply body to ParseJson, so a failed request and an unparsable body both come back as a
 * null value. Login builds the login query from the user, the password and an optional verify
 * code, can send a cookie, and collects the reply's code, access key, error and Set-Cookie header
 * into a LoginReply.
 */
#pragma once

#include "tests/support/ServiceProcess.h"

#include <json/reader.h>
#include <json/value.h>

#include <memory>
#include <string>

// When parsing fails, the error text is dropped and a default (null) Json::Value is returned.
inline Json::Value ParseJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value v;
    std::string error;
    if (!reader->parse(text.data(), text.data() + text.size(), &v, &error))
        return Json::Value();
    return v;
}

// GET and the JSON of the reply (null on any failure).
inline Json::Value GetJson(httplib::Client& c, const std::string& path)
{
    auto r = c.Get(path.c_str());
    return r ? ParseJson(r->body) : Json::Value();
}

inline Json::Value PostJson(httplib::Client& c, const std::string& path,
                            const httplib::Headers& headers = {})
{
    auto r = PostEmpty(c, path, headers);
    return r ? ParseJson(r->body) : Json::Value();
}

struct LoginReply
{
    int code = 0;
    std::string accessKey;
    std::string error;
    std::string setCookie;
};

inline LoginReply Login(httplib::Client& c, const std::string& user, const std::string& password,
                        const std::string& cookie = "", const std::string& verifyCode = "")
{
    std::string path =
        "/api/user/login?appkey=53190627&sign=957&v=1.0&username=" + user + "&password=" + password;
    if (!verifyCode.empty())
        path += "&verifycode=" + verifyCode;
    httplib::Headers headers;
    if (!cookie.empty())
        headers.emplace("Cookie", cookie);
    LoginReply out;
    auto r = PostEmpty(c, path, headers);
    // With no reply at all, every field keeps its default, so code stays 0.
    if (!r)
        return out;
    const Json::Value v = ParseJson(r->body);
    // A reply whose code is missing or not an integer gives -1, which sets it apart from the 0 of
    // no reply; missing strings become empty.
    out.code = v["code"].isInt() ? v["code"].asInt() : -1;
    out.accessKey = v["accesskey"].isString() ? v["accesskey"].asString() : "";
    out.error = v["error"].isString() ? v["error"].asString() : "";
    out.setCookie = r->get_header_value("Set-Cookie");
    return out;
}
