#pragma once

#include "updater/UpdateHttp.h"

#include <cstdint>
#include <string>

// The update list: its local copy, the packets it names and the settings it carries.

// Capacity of the values read from the list (and of the installed version number).
constexpr std::size_t kListValueCapacity = 260;
// An update list is a few lines; a reply far larger is not one.
constexpr long long kMaxListBytes = 1 << 20;

// The text as lines, each ended by CR LF, as the local copy of a list keeps them.
std::string LinesWithCrLf(const std::string& text);

// The list's reply, kept whole.
class ListReply : public HttpBodySink
{
public:
    bool onReply(long status, long long contentLength) override;
    bool onBody(const char* data, std::size_t size) override;

    long status() const { return m_status; }
    const std::string& body() const { return m_body; }

private:
    long m_status = 0;
    std::string m_body;
};

// The local copy in the working folder: "Update.ini" and "update.ini" name one file, as they
// do where the lists come from; an existing one of any letter case is taken.
std::string FindListFile(const std::string& workDir);

// The packet's file name: the URL's text after its last "/".
std::string PacketName(const std::string& url);

// A packet file name that stays inside the working folder here and on a Windows-style
// reading: not empty, no "." or ".." segment between backslashes.
bool IsSafePacketName(const std::string& name);

// Whether a downloaded packet N agrees with the list's "sha256N" (hex, any case) and "sizeN";
// a key the list does not give is not checked.
bool PacketMatchesList(const std::string& listPath, int n, const std::string& digestHex,
                       std::int64_t size);

// Writes into Set.ini every key that the list's [update_int] value names, with the list's
// value of that section and key. Items without "#" and empty names are passed over.
void CopyListedSettings(const std::string& listPath, const std::string& setIniPath);
