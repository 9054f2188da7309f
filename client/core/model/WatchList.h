#pragma once

#include <cstddef>
#include <string>

// The watch-list text: entries joined by "|", a stock as its six-digit code, an index as "i"
// followed by its code. These helpers only edit text; storing and sending is the caller's.
namespace WatchList {

// The most entries the client keeps, as many as the service accepts.
constexpr std::size_t kMaxEntries = 300;
// Every reader of the list uses this capacity: the longest list, all indexes ("i" and six
// digits, a separator between), is 2 399 bytes and reads back whole.
constexpr std::size_t kCapacity = kMaxEntries * 8;

// True when the text holds at most kMaxEntries entries and, stored in the local code page,
// still reads back whole.
bool FitsCapacity(const std::string& list);

// True for an entry of the list's form: six digits, or "i" and six digits.
bool IsEntry(const std::string& entry);

// Appends an entry, with a "|" before it unless the list is empty.
void Append(std::string& list, const std::string& entry);

// True when one whole entry of the list equals `entry`.
bool HasEntry(const std::string& list, const std::string& entry);

// Removes every entry equal to `entry` together with one neighbouring separator.
void RemoveEntries(std::string& list, const std::string& entry);

// Removes every occurrence of `what` from the text.
void RemoveAll(std::string& text, const std::string& what);

// The first `count` characters of UTF-8 text (fewer when it is shorter); a character is never
// split, so a cut name never becomes invalid text.
std::string FirstCharacters(const std::string& text, std::size_t count);

// Number of UTF-8 characters in the text.
std::size_t CharacterCount(const std::string& text);

} // namespace WatchList
