/*
 * Reads and writes values in INI settings files. Every read parses the file's current content
 * afresh. Each write takes an exclusive flock on a "<path>.lock" sidecar, removes temporaries left
 * by killed writes, reads the file, applies an edit to an IniText and replaces the file atomically
 * with owner-only permissions. Section and key names arrive as UTF-8 and are converted to the
 * local code page; string values are converted both ways, while byte values are not. SectionValues
 * reads one section once and answers many lookups from that copy.
 */
#include "base/ini/IniFile.h"

#include "base/files/AtomicFile.h"
#include "base/ini/IniText.h"
#include "base/text/LocalText.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace Ini {
namespace {

// Holds an exclusive lock on the sidecar file for as long as it lives. The sidecar is never
// renamed, so the lock survives the atomic replacement of the settings file itself.
class WriteLock
{
public:
    explicit WriteLock(const std::string& path)
        : m_fd(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (m_fd < 0)
            return;
        // flock blocks until no other writer holds the lock. An interrupted wait is retried, while
        // any other error leaves the lock not held.
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~WriteLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing releases the lock
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

template <typename Edit> bool modifyFile(const std::string& path, Edit edit, bool createWhenMissing)
{
    // The lock spans read, edit and write, so two writers cannot each overwrite the other's
    // change.
    WriteLock lock(path);
    if (!lock.held())
        return false;
    // Under the lock no other write of this file runs: a temporary file beside it is what a
    // write that was killed left behind.
    RemoveStaleTemporaries(path);
    std::string content;
    bool missing = false;
    // A file that exists but cannot be read aborts the write instead of being replaced by one
    // built from nothing.
    if (!ReadWholeFile(path, content, &missing) && !missing)
        return false;
    // Nothing exists to change, which counts as success.
    if (missing && !createWhenMissing)
        return true;
    IniText text(std::move(content));
    if (!edit(text))
        return true; // nothing to change
    // Set.ini holds the saved password: no settings file is left readable by others.
    return AtomicWriteFile(path, text.serialize(), 0600, nullptr, ExistingMode::OwnerOnly);
}

bool hasLineBreakOrNul(const std::string& s)
{
    // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
    return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// The stored value of the key, or nullopt when the file, section or key is missing.
std::optional<std::string> readStored(const std::string& path, const std::string& section,
                                      const std::string& key)
{
    auto localSection = TryUtf8ToLocal(section);
    auto localKey = TryUtf8ToLocal(key);
    std::string content;
    // A name that cannot be converted to the local code page finds nothing.
    if (!localSection || !localKey || !ReadWholeFile(path, content))
        return std::nullopt;
    return IniText::find(content, *localSection, *localKey);
}

// What ReadString makes of a stored value (local code page) or of the default.
std::string textValue(std::optional<std::string> stored, const std::string& def,
                      std::size_t capacity)
{
    std::string localValue = stored ? std::move(*stored) : Utf8ToLocal(def);
    // `capacity` counts a terminator, as a C buffer would, so at most capacity - 1 local bytes are
    // kept. Callers guard capacity 0, for which capacity - 1 would wrap.
    localValue.resize(LocalPrefixLength(localValue, capacity - 1));
    return LocalToUtf8(localValue);
}

// What ReadInt makes of a stored value.
int intValue(const std::optional<std::string>& v, int def)
{
    if (!v || v->empty())
        return def;
    const std::string& s = *v;
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    long long n = 0;
    // Parsing stops at the first non-digit. For example, "+42abc" gives 42, "-7" gives -7, and
    // "abc" or " 5" give 0 rather than the default.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        n = n * 10 + (s[i] - '0');
        // The value is held at INT_MAX + 1, so "-99999999999" becomes INT_MIN after negation and
        // "99999999999" is lowered to INT_MAX below.
        if (n > static_cast<long long>(INT_MAX) + 1)
            n = static_cast<long long>(INT_MAX) + 1; // saturate rather than overflow
    }
    if (negative)
        n = -n;
    if (n > INT_MAX)
        n = INT_MAX;
    return static_cast<int>(n);
}

bool validNames(const std::string& section, const std::string& key)
{
    // These rules stop a name from ending its line or being read as a section header, a comment or
    // part of a value. For example, the key "a=b" or ";x" is refused.
    return !section.empty() && !key.empty() && !hasLineBreakOrNul(section) &&
           !hasLineBreakOrNul(key) && section.find(']') == std::string::npos &&
           key.find('=') == std::string::npos && key.front() != '[' && key.front() != ';';
}

bool setStored(const std::string& path, const std::string& section, const std::string& key,
               const std::string& localValue)
{
    auto localSection = TryUtf8ToLocal(section);
    auto localKey = TryUtf8ToLocal(key);
    if (!localSection || !localKey)
        return false;
    return modifyFile(
        path,
        [&](IniText& text) {
            text.set(*localSection, *localKey, localValue);
            return true;
        },
        true);
}

} // namespace

std::string ReadString(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& def, std::size_t capacity)
{
    if (capacity == 0)
        return std::string();
    return textValue(readStored(path, section, key), def, capacity);
}

std::string ReadBytes(const std::string& path, const std::string& section, const std::string& key,
                      const std::string& def, std::size_t capacity)
{
    if (capacity == 0)
        return std::string();
    // Bytes are returned as stored, without code-page conversion, and cut to capacity - 1.
    std::string value = readStored(path, section, key).value_or(def);
    if (value.size() > capacity - 1)
        value.resize(capacity - 1);
    return value;
}

int ReadInt(const std::string& path, const std::string& section, const std::string& key, int def)
{
    return intValue(readStored(path, section, key), def);
}

SectionValues::SectionValues(const std::string& path, const std::string& section)
{
    auto localSection = TryUtf8ToLocal(section);
    std::string content;
    // If the file or section cannot be read, the body stays empty and every lookup falls back to
    // its default.
    if (localSection && ReadWholeFile(path, content))
        m_body = std::string(IniText::sectionBody(content, *localSection));
}

std::optional<std::string> SectionValues::stored(const std::string& key) const
{
    auto localKey = TryUtf8ToLocal(key);
    if (!localKey)
        return std::nullopt;
    return IniText::findInBody(m_body, *localKey);
}

std::string SectionValues::ReadString(const std::string& key, const std::string& def,
                                      std::size_t capacity) const
{
    if (capacity == 0)
        return std::string();
    return textValue(stored(key), def, capacity);
}

int SectionValues::ReadInt(const std::string& key, int def) const
{
    return intValue(stored(key), def);
}

bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value)
{
    // A value that would break its line is refused rather than cut.
    if (!validNames(section, key) || hasLineBreakOrNul(value))
        return false;
    auto localValue = TryUtf8ToLocal(value);
    return localValue && setStored(path, section, key, *localValue);
}

bool WriteBytes(const std::string& path, const std::string& section, const std::string& key,
                const std::string& bytes)
{
    if (!validNames(section, key))
        return false;
    // Unlike WriteString, this keeps the bytes up to the first line break or NUL: "ab\ncd" is
    // stored as "ab".
    return setStored(path, section, key,
                     bytes.substr(0, bytes.find_first_of(std::string("\r\n\0", 3))));
}

bool DeleteSection(const std::string& path, const std::string& section)
{
    auto localSection = TryUtf8ToLocal(section);
    if (!localSection)
        return false;
    return modifyFile(
        path, [&](IniText& text) { return text.removeSection(*localSection); }, false);
}

} // namespace Ini
