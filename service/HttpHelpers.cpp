/*
 * Helpers shared by the service's HTTP handlers: replies as compact UTF-8 JSON, as an error
 * object, or as an HTML page in a common frame; reading a session cookie; recognising a loopback
 * peer and the host names the server answers to; and checking paths, watch codes and text.
 * ReplyError builds on ReplyJson, ReplyHtml on HtmlEscape, and IsLocalPath on PercentDecoded. No
 * function keeps state between calls.
 */
#include "service/HttpHelpers.h"

#include "base/files/AtomicFile.h"
#include "base/text/LocalText.h"

#include <httplib.h>
#include <json/writer.h>

#include <cctype>

void ReplyJson(httplib::Response& res, const Json::Value& body)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    res.set_content(Json::writeString(builder, body), "application/json; charset=utf-8");
}

void ReplyError(httplib::Response& res, int code, const std::string& error)
{
    Json::Value body;
    body["code"] = code;
    body["error"] = error;
    ReplyJson(res, body);
}

void ReplyHtml(httplib::Response& res, const std::string& title, const std::string& body,
               int status)
{
    res.status = status;
    // Only the title is escaped; the body is inserted unchanged, so callers pass ready markup.
    res.set_content("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                    "<title>" +
                        HtmlEscape(title) +
                        "</title><link rel=\"stylesheet\" href=\"/site/site.css\"></head>"
                        "<body><header><a href=\"/\">MERIDEX</a></header><main>" +
                        body + "</main></body></html>\n",
                    "text/html; charset=utf-8");
}

std::string CookieValue(const httplib::Request& req, const std::string& name)
{
    const std::string marker = name + "=";
    const auto count = req.get_header_value_count("Cookie");
    for (std::size_t i = 0; i < count; ++i) {
        const std::string header = req.get_header_value("Cookie", i);
        for (std::size_t pos = header.find(marker); pos != std::string::npos;
             pos = header.find(marker, pos + 1)) {
            // A match preceded by a letter or digit belongs to a longer name, so "xsid=" is
            // skipped when looking for "sid=" and the search moves on.
            if (pos > 0 && std::isalnum(static_cast<unsigned char>(header[pos - 1])))
                continue;
            // Only exactly 32 lowercase hex characters count; a shorter or uppercase value keeps
            // the search going, and an empty string means none was found.
            const std::string value = header.substr(pos + marker.size(), 32);
            if (value.size() == 32 &&
                value.find_first_not_of("0123456789abcdef") == std::string::npos)
                return value;
        }
    }
    return {};
}

bool IsLoopbackPeer(const httplib::Request& req)
{
    return req.remote_addr == "127.0.0.1" || req.remote_addr == "::1" ||
           req.remote_addr == "::ffff:127.0.0.1";
}

std::vector<std::string> OwnHosts(const httplib::Request& req, int port)
{
    const std::string suffix = ":" + std::to_string(port);
    std::vector<std::string> hosts = {"127.0.0.1" + suffix, "localhost" + suffix, "[::1]" + suffix};
    const std::string host = req.get_header_value("Host");
    if (!host.empty())
        hosts.insert(hosts.begin(), host);
    return hosts;
}

std::string PercentDecoded(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The check i + 2 < size ensures both digits exist: "%2F" becomes '/', while a lone "%" or
        // "%G1" is copied as is. One pass only, so "%252F" yields "%2F".
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            out += text[i];
    }
    return out;
}

bool IsLocalPath(const std::string& path)
{
    // Both the raw and the decoded form must pass, so "/%2Fother" is refused because it decodes to
    // "//other". Control bytes, space, DEL and backslashes are refused anywhere.
    for (const std::string& form : {path, PercentDecoded(path)}) {
        if (form.empty() || form[0] != '/' ||
            (form.size() > 1 && (form[1] == '/' || form[1] == '\\')))
            return false;
        for (char c : form) {
            const auto u = static_cast<unsigned char>(c);
            if (u <= 0x20 || u == 0x7f || c == '\\')
                return false;
        }
    }
    return true;
}

std::string HtmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool IsWatchCode(const std::string& text)
{
    // An optional leading 'i' followed by exactly six digits: "600000" and "i000001" pass,
    // "i60000" does not.
    const std::size_t start = !text.empty() && text[0] == 'i' ? 1 : 0;
    return text.size() == start + 6 &&
           text.find_first_not_of("0123456789", start) == std::string::npos;
}

std::vector<std::string> SplitOn(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        // Separators at the ends or side by side give empty parts: "a,,b" yields "a", "", "b", and
        // an empty text yields one empty part.
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

std::string TextAsUtf8(const std::string& bytes)
{
    // Bytes that TryUtf8ToLocal accepts are returned unchanged; all others are converted from the
    // local encoding.
    if (TryUtf8ToLocal(bytes))
        return bytes;
    return LocalToUtf8(bytes);
}

bool ReplyFile(httplib::Response& res, const std::string& path, const std::string& contentType)
{
    std::string bytes;
    // On a failed read the response is left untouched, so the caller can still answer with an
    // error.
    if (!ReadWholeFile(path, bytes))
        return false;
    res.set_content(std::move(bytes), contentType);
    return true;
}
