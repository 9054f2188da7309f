#pragma once

#include "base/http/HttpExchange.h"
#include "client/core/push/PushSettings.h"

#include <string>
#include <vector>

// One fired alert as a push tells it.
struct PushAlert
{
    std::string time; // "YYYY-MM-DD HH:MM:SS"
    std::string code;
    std::string name;
    std::string text; // the alert's own text, "涨停" ...
    std::string price;
    std::string change;
    bool limitMove = false;
};

// What one push message says: a title, the lines of its body, and the alerts it carries (none
// for a test message).
struct PushNote
{
    std::string title;
    std::string body;
    std::vector<PushAlert> alerts;
    bool urgent = false; // a limit move is among them
};

// One message for alerts that wait together (one alert: its stock and text in the title).
PushNote NoteOfAlerts(const std::vector<PushAlert>& alerts);
// The message of the settings page's test button, sent at `time`.
PushNote TestNote(const std::string& time);

// DingTalk's signature of a request: base64 of HMAC-SHA256 of "<timestamp>\n<secret>" keyed
// with the secret, not yet URL-encoded.
std::string DingTalkSignature(const std::string& secret, long long timestampMs);

// The request for one service, at `nowMs` (milliseconds since the epoch, for signatures).
// False, with the trader's reason in `problem`, when the settings cannot make one.
bool BuildPushRequest(PushKind kind, const PushTarget& target, const PushNote& note,
                      long long nowMs, HttpRequest& out, std::string& problem);

// What a service's reply means.
struct PushAnswer
{
    bool ok = false;
    bool retry = false; // worth another try: no whole reply, a server error, a rate limit
    std::string text;   // the reply in short ("HTTP 200 errcode=0 errmsg=ok"), secrets masked
};
PushAnswer ReadPushReply(PushKind kind, const PushTarget& target, const HttpReply& reply);

// `text` with every secret of the target's settings masked, cut to a line a person reads.
std::string MaskSecrets(const std::string& text, const PushTarget& target);
