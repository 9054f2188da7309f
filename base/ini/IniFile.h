#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Settings files with the semantics of the Windows profile functions: every call is one
// complete access of the file named by its full path; nothing is kept open or cached.
// Names and values are UTF-8 here and stored in the local code page (GB18030).
// Section and key names match without regard to ASCII case; the first of duplicate
// sections or keys wins.
namespace Ini {

// The value, or `def` when the file, section or key is missing. The result is cut to
// `capacity` - 1 stored bytes, never inside a multi-byte character.
std::string ReadString(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& def, std::size_t capacity = 255);

// The decimal number at the start of the value (0 when it has none), or `def` when the
// file, section or key is missing or the value is empty.
int ReadInt(const std::string& path, const std::string& section, const std::string& key, int def);

// Several keys of one section from a single read of the file: each lookup gives what
// ReadString and ReadInt would have given at the time of the read. For readers of many keys
// of a file that a user may have grown large by hand.
class SectionValues
{
public:
    SectionValues(const std::string& path, const std::string& section);
    std::string ReadString(const std::string& key, const std::string& def,
                           std::size_t capacity = 255) const;
    int ReadInt(const std::string& key, int def) const;

private:
    std::optional<std::string> stored(const std::string& key) const;
    std::string m_body; // the section's lines, local code page
};

// Creates the file (mode 0600), section and key as needed and replaces the value; an empty
// value keeps the key present. An existing file keeps only its owner's permissions (the
// settings hold the saved password). The folder must exist. The file is replaced atomically under
// an exclusive lock on "<path>.lock", so writers of different keys never lose each other's
// values; temporary files left by an interrupted write go at the same time. A symbolic link
// is followed and its target replaced. Returns false when nothing was written: a missing
// folder, a read-only file, an I/O error, or a name or value that would break the file's
// structure (line breaks, NUL, "=" in a key, "]" in a section name, a key starting with "["
// or ";").
bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value);

// The stored bytes of one value, untouched by any text conversion, for values that are not
// text (the saved password). `def` when the file, section or key is missing; cut to
// `capacity` - 1 bytes. Blanks at either end are trimmed as for every value.
std::string ReadBytes(const std::string& path, const std::string& section, const std::string& key,
                      const std::string& def, std::size_t capacity = 255);

// Stores `bytes` as they are, with the locking and atomic replacement of WriteString. The
// value ends before its first NUL, CR or LF byte, which the file cannot hold. Section and key
// are UTF-8 names as for WriteString.
bool WriteBytes(const std::string& path, const std::string& section, const std::string& key,
                const std::string& bytes);

// Removes every section of that name with all its keys; a missing file or section is left
// as it is and counts as success.
bool DeleteSection(const std::string& path, const std::string& section);

} // namespace Ini
