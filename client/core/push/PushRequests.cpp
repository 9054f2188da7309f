/*
 * Turns fired alerts into one push message, shapes that message into the HTTP POST each service
 * expects, and reads the service's reply back into success, retry and a short text. NoteOfAlerts
 * or TestNote makes the PushNote. BuildPushRequest checks the target's settings and fills an
 * HttpRequest with a compact JSON body. ReadPushReply judges the HttpReply by its status and by
 * the service's own result code. Every text that goes back to the trader passes through
 * MaskSecrets, which hides the key and the tokens found in the address and cuts the text to one
 * short line.
 */
#include "client/core/push/PushRequests.h"

#include "base/text/LocalText.h"

#include <json/json.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <memory>

namespace {

// Byte limit of a masked reply text, applied by cutBytes.
constexpr std::size_t kAnswerBytes = 200;
// ServerChan's title is cut by characters, not bytes, so a Chinese title keeps whole characters:
// 32 of them are 96 bytes when each takes three.
constexpr std::size_t kServerChanTitleChars = 32;
const char kJsonType[] = "application/json; charset=utf-8";
const char kGroup[] = "股票预警";

std::string toJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

bool isUtf8Continuation(char c)
{
    // Bytes of the form 10xxxxxx continue a multi-byte UTF-8 character; both cutters step over
    // them so that no character is split.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// At most `limit` bytes of `text`, never ending inside a character.
std::string cutBytes(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // If the byte at `limit` continues a character, the cut moves back to that character's first
    // byte. Example: with limit 200 and a three-byte character starting at byte 199, end steps
    // from 200 back to 199.
    while (end > 0 && isUtf8Continuation(text[end]))
        --end;
    return text.substr(0, end) + "…";
}

// The first `chars` characters of UTF-8 `text`.
std::string cutChars(const std::string& text, std::size_t chars)
{
    std::size_t i = 0;
    // Each pass takes one lead byte and then all of its continuation bytes. Example: "涨停A" with
    // chars 2 stops after six bytes.
    for (std::size_t n = 0; i < text.size() && n < chars; ++n) {
        ++i;
        while (i < text.size() && isUtf8Continuation(text[i]))
            ++i;
    }
    return text.substr(0, i);
}

std::string trimSlashes(std::string url)
{
    // Trailing slashes are dropped so that appending "/push" or "/<key>.send" never doubles the
    // slash.
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

bool isWebAddress(const std::string& url)
{
    // Only http and https are accepted, matched case-sensitively at the very start.
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

bool isAlnum(const std::string& text)
{
    // Only ASCII letters and digits pass. An empty string fails, which is how BuildPushRequest
    // rejects an empty SendKey.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// "Name: value" with a header name of letters, digits and dashes.
bool isHeaderLine(const std::string& line)
{
    const auto colon = line.find(':');
    // With no colon, or a colon in first place (an empty name), the line is not a header.
    if (colon == std::string::npos || colon == 0)
        return false;
    // Only the name before the first colon is checked; the value may hold anything, further colons
    // included.
    return std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                       [](char c) { return c == '-' || isAlnum(std::string(1, c)); });
}

// The SendKey of ServerChan's newer service ("sctp<uid>t...") goes to its own host.
std::string serverChanUrl(const std::string& server, const std::string& key)
{
    const std::string publicServer = "https://sctapi.ftqq.com";
    // Only the public server combined with an "sctp" key is rerouted. The digits between "sctp"
    // and the next 't' become the first label of the host name: key "sctp42tABC" gives uid "42". A
    // key with no such 't', or with non-digits there, falls through to the server given.
    if (trimSlashes(server) == publicServer && key.rfind("sctp", 0) == 0) {
        const auto t = key.find('t', 4);
        const std::string uid = t == std::string::npos ? std::string() : key.substr(4, t - 4);
        if (!uid.empty() && uid.find_first_not_of("0123456789") == std::string::npos)
            return "https://" + uid + ".push.ft07.com/send/" + key + ".send";
    }
    return trimSlashes(server) + "/" + key + ".send";
}

std::string alertLine(const PushAlert& a)
{
    // A full "YYYY-MM-DD HH:MM:SS" time shows only HH:MM (characters 11 to 15); a time shorter
    // than 16 characters is kept whole.
    std::string line = a.time.size() >= 16 ? a.time.substr(11, 5) : a.time;
    line += " " + a.name + "(" + a.code + ") " + a.text;
    // Price and change are left out when they are empty.
    if (!a.price.empty())
        line += "  现价 " + a.price;
    if (!a.change.empty())
        line += "  涨跌幅 " + a.change;
    return line;
}

Json::Value alertJson(const PushAlert& a)
{
    Json::Value v;
    v["time"] = a.time;
    v["code"] = a.code;
    v["name"] = a.name;
    v["text"] = a.text;
    v["price"] = a.price;
    v["change"] = a.change;
    v["limit_move"] = a.limitMove;
    return v;
}

// Strings, numbers and booleans come back as text. A missing key, null, an array or an object
// gives an empty string.
std::string jsonText(const Json::Value& v, const char* key)
{
    const Json::Value& field = v[key];
    return field.isString() || field.isNumeric() || field.isBool() ? field.asString()
                                                                   : std::string();
}

bool jsonInt(const Json::Value& v, const char* key, long long& out)
{
    // A missing key or a non-integer (a float or a numeric string) returns false and leaves `out`
    // untouched.
    const Json::Value& field = v[key];
    if (!field.isIntegral())
        return false;
    out = field.asLargestInt();
    return true;
}

// Query values and long path segments of an address: where webhooks carry their tokens.
void addressSecrets(const std::string& url, std::vector<std::string>& out)
{
    const auto scheme = url.find("://");
    // Scheme and host are skipped. Each piece of the rest, split at '/', '?', '&' and '#', counts
    // as a secret when it has 12 or more characters, or when it is a name=value pair whose value
    // has 4 or more. Example: "robot/send?access_token=abcdef123456" yields only "abcdef123456".
    std::string rest = scheme == std::string::npos ? url : url.substr(scheme + 3);
    const auto slash = rest.find('/');
    rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    std::string piece;
    // The appended '/' sends the last piece through the same test.
    for (char c : rest + "/") {
        if (c == '/' || c == '?' || c == '&' || c == '#') {
            const auto eq = piece.find('=');
            const std::string value = eq == std::string::npos ? piece : piece.substr(eq + 1);
            if (value.size() >= 12 || (eq != std::string::npos && value.size() >= 4))
                out.push_back(value);
            piece.clear();
        } else {
            piece += c;
        }
    }
}

void replaceAll(std::string& text, const std::string& what, const std::string& with)
{
    if (what.empty())
        return;
    // The next search starts after the inserted text, so a replacement that contains `what` (as
    // "\n\n" contains "\n") is not scanned again.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

PushNote NoteOfAlerts(const std::vector<PushAlert>& alerts)
{
    PushNote note;
    note.alerts = alerts;
    // One alert puts its stock name and text in the title. Several alerts get a count instead:
    // three alerts give "3 条股票预警" and a three-line body.
    if (alerts.size() == 1)
        note.title = alerts[0].name + " " + alerts[0].text;
    else
        note.title = std::to_string(alerts.size()) + " 条股票预警";
    for (const PushAlert& a : alerts) {
        note.body += (note.body.empty() ? "" : "\n") + alertLine(a);
        // The note is urgent when any one of its alerts is a limit move.
        note.urgent = note.urgent || a.limitMove;
    }
    return note;
}

PushNote TestNote(const std::string& time)
{
    // A test note carries no alerts and is never urgent, so the Json body's alerts array is empty.
    PushNote note;
    note.title = "测试消息";
    note.body = "这是一条测试推送，收到即说明设置正确。 " + time;
    return note;
}

std::string DingTalkSignature(const std::string& secret, long long timestampMs)
{
    // Example: timestamp 1000 with secret "s" signs the text "1000\ns", keyed with "s".
    const std::string message = std::to_string(timestampMs) + "\n" + secret;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
              &length))
        return {};
    // Base64 turns every 3 bytes into 4 characters, and one byte more is for the terminator that
    // EVP_EncodeBlock writes. A 32-byte SHA-256 digest needs 45 bytes, of which 44 are text.
    std::string base64(4 * ((length + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&base64[0]), digest,
                                        static_cast<int>(length));
    // Resizing to the count written drops the terminator.
    base64.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return base64;
}

bool BuildPushRequest(PushKind kind, const PushTarget& target, const PushNote& note,
                      long long nowMs, HttpRequest& out, std::string& problem)
{
    // Bark and ServerChan take a server address, while the robots and Json take a full webhook;
    // hence the two messages.
    const bool serverKind = kind == PushKind::Bark || kind == PushKind::ServerChan;
    if (target.url.empty()) {
        problem = serverKind ? "请填写服务器地址" : "请填写 Webhook 地址";
        return false;
    }
    if (!isWebAddress(target.url)) {
        problem = "地址须以 http:// 或 https:// 开头";
        return false;
    }
    // Resetting first keeps anything from an earlier use of `out` out of this request.
    out = HttpRequest();
    out.post = true;
    out.contentType = kJsonType;
    out.agent = "MERIDEX";
    out.useCookies = false; // the service's session is nobody else's business
    out.maxRedirects = 0;   // a secret in the address never follows a redirect
    out.maxBodyBytes = 64 * 1024;
    // A robot guarded by a keyword takes only messages that carry it: every message starts
    // with the same marker, which the settings page names as the keyword to use.
    const std::string content = std::string("【") + kGroup + "】" + note.title + "\n" + note.body;
    Json::Value body;
    switch (kind) {
    case PushKind::DingTalk:
    case PushKind::WeCom:
        body["msgtype"] = "text";
        body["text"]["content"] = content;
        out.url = target.url;
        if (kind == PushKind::DingTalk && !target.key.empty()) {
            // The signature parameters join an existing query with '&' or start one with '?'. The
            // signature is URL-encoded because base64 can hold '+', '/' and '='.
            out.url += target.url.find('?') == std::string::npos ? "?" : "&";
            out.url += "timestamp=" + std::to_string(nowMs) +
                       "&sign=" + UrlEncode(DingTalkSignature(target.key, nowMs));
        }
        break;
    case PushKind::Bark:
        if (target.key.empty()) {
            problem = "请填写设备 Key";
            return false;
        }
        body["device_key"] = target.key;
        body["title"] = note.title;
        body["body"] = note.body;
        body["group"] = kGroup;
        // An urgent note goes out at Bark's time-sensitive level, any other at the active level.
        body["level"] = note.urgent ? "timeSensitive" : "active";
        out.url = trimSlashes(target.url) + "/push";
        break;
    case PushKind::ServerChan: {
        // isAlnum refuses both an empty key and any other character, since the key goes into the
        // URL path unescaped.
        if (!isAlnum(target.key)) {
            problem = target.key.empty() ? "请填写 SendKey" : "SendKey 只能含字母和数字";
            return false;
        }
        body["title"] = cutChars(note.title, kServerChanTitleChars);
        // The message is Markdown there: a blank line keeps each alert on its own line.
        std::string desp = note.body;
        replaceAll(desp, "\n", "\n\n");
        body["desp"] = desp;
        out.url = serverChanUrl(target.url, target.key);
        break;
    }
    case PushKind::Json:
        if (!target.key.empty()) {
            // The optional header line is sent verbatim; one without a proper name is refused
            // rather than sent.
            if (!isHeaderLine(target.key)) {
                problem = "请求头须写成“名称: 值”";
                return false;
            }
            out.headers.push_back(target.key);
        }
        body["source"] = "MERIDEX";
        body["title"] = note.title;
        body["text"] = note.body;
        body["urgent"] = note.urgent;
        // alerts is always an array, empty for a test note, so a receiver always sees the same
        // shape.
        body["alerts"] = Json::Value(Json::arrayValue);
        for (const PushAlert& a : note.alerts)
            body["alerts"].append(alertJson(a));
        out.url = target.url;
        break;
    }
    out.body = toJson(body);
    return true;
}

PushAnswer ReadPushReply(PushKind kind, const PushTarget& target, const HttpReply& reply)
{
    PushAnswer answer;
    // With no complete reply, another try is always worthwhile. The text says whether the request
    // timed out before or after the server began to answer, or why the connection failed.
    if (!reply.answered) {
        answer.retry = true;
        if (reply.timedOut)
            answer.text = reply.replied ? "应答超时" : "超时，没有应答";
        else if (reply.replied)
            answer.text = "应答不完整";
        else
            answer.text = "无法连接：" + reply.error;
        answer.text = MaskSecrets(answer.text, target);
        return answer;
    }
    answer.text = "HTTP " + std::to_string(reply.status);
    const bool success = reply.status >= 200 && reply.status < 300;
    Json::Value json;
    // Only a JSON object counts as parsed; an array or a bare value is treated as not JSON.
    const bool parsed = [&] {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        return reader->parse(reply.body.data(), reply.body.data() + reply.body.size(), &json,
                             nullptr) &&
               json.isObject();
    }();
    long long code = 0;
    switch (kind) {
    case PushKind::DingTalk:
    case PushKind::WeCom:
        // Robots report their result in errcode. Without an integer errcode, the answer stays not
        // ok.
        if (parsed && jsonInt(json, "errcode", code)) {
            answer.text +=
                " errcode=" + std::to_string(code) + " errmsg=" + jsonText(json, "errmsg");
            answer.ok = success && code == 0;
            // Sending too fast (130101, 45009) or a busy system (-1) passes.
            answer.retry = code == 130101 || code == 45009 || code == -1;
        }
        break;
    case PushKind::Bark:
    case PushKind::ServerChan:
        if (parsed && jsonInt(json, "code", code)) {
            answer.text += " code=" + std::to_string(code);
            const std::string message = jsonText(json, "message");
            if (!message.empty())
                answer.text += " message=" + message;
            // Bark signals success with code 200 and ServerChan with 0; in both cases the HTTP
            // status must also be 2xx.
            answer.ok = success && code == (kind == PushKind::Bark ? 200 : 0);
        }
        break;
    case PushKind::Json:
        // A custom receiver is judged on the HTTP status alone.
        answer.ok = success;
        break;
    }
    // A 2xx reply whose body is not a JSON object fails for the three services that need a code,
    // and the text says why.
    if (!answer.ok && kind != PushKind::Json && success && !parsed)
        answer.text += " 应答不是 JSON";
    if (!success) {
        // For a failed status this replaces any retry decided from errcode: 5xx, 408 and 429 are
        // retried, and other statuses are not.
        answer.retry = reply.status >= 500 || reply.status == 408 || reply.status == 429;
        // An error body that is not JSON is shown raw; MaskSecrets then flattens it and cuts it.
        if (!parsed && !reply.body.empty())
            answer.text += " " + reply.body;
    }
    answer.text = MaskSecrets(answer.text, target);
    return answer;
}

std::string MaskSecrets(const std::string& text, const PushTarget& target)
{
    std::vector<std::string> secrets;
    // Secrets come from the address and from the whole key.
    addressSecrets(target.url, secrets);
    if (!target.key.empty())
        secrets.push_back(target.key);
    // A header line's value is the secret even when the name is shown.
    const auto colon = target.key.find(':');
    if (colon != std::string::npos) {
        // Example: the key "Authorization: Bearer abc" adds both the whole line and "Bearer abc".
        const auto begin = target.key.find_first_not_of(' ', colon + 1);
        if (begin != std::string::npos)
            secrets.push_back(target.key.substr(begin));
    }
    // Longest first, so that a secret holding another is masked whole.
    std::sort(secrets.begin(), secrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::string masked = text;
    for (const std::string& secret : secrets)
        replaceAll(masked, secret, "***");
    // Line breaks and tabs become spaces, so the text fits on one line.
    for (char& c : masked)
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    // The cut comes after masking, so it cannot split a secret and leave part of it unmasked.
    return cutBytes(masked, kAnswerBytes);
}
