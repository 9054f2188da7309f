/*
 * Edits the "|"-joined watch-list text. split is the only parser, and HasEntry, RemoveEntries and
 * FitsCapacity all compare or count whole entries through it. The character helpers walk UTF-8 by
 * its lead and continuation bytes.
 */
#include "client/core/model/WatchList.h"

#include "base/text/LocalText.h"

#include <vector>

namespace WatchList {

namespace {

std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> entries;
    if (list.empty())
        return entries;
    // Empty entries are kept: "a||b" gives "a", "", "b", and a trailing "|" gives a final empty
    // entry.
    std::size_t from = 0;
    for (;;) {
        const std::size_t bar = list.find('|', from);
        // When no bar is left, bar - from is huge, so substr takes the rest.
        entries.push_back(list.substr(from, bar - from));
        if (bar == std::string::npos)
            break;
        from = bar + 1;
    }
    return entries;
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

bool FitsCapacity(const std::string& list)
{
    // Text that cannot be converted would be stored as nothing at all: never fits.
    const auto local = TryUtf8ToLocal(list);
    // One byte of kCapacity is held back, so the local form may hold at most 2 399 bytes; empty
    // entries also count towards kMaxEntries.
    return local && local->size() <= kCapacity - 1 && split(list).size() <= kMaxEntries;
}

bool IsEntry(const std::string& entry)
{
    // "i000300" and "600000" pass; "i60000" and "6000001" fail.
    const std::size_t start = !entry.empty() && entry[0] == 'i' ? 1 : 0;
    return entry.size() == start + 6 &&
           entry.find_first_not_of("0123456789", start) == std::string::npos;
}

void Append(std::string& list, const std::string& entry)
{
    if (!list.empty())
        list += '|';
    list += entry;
}

bool HasEntry(const std::string& list, const std::string& entry)
{
    for (const auto& e : split(list))
        if (e == entry)
            return true;
    return false;
}

void RemoveEntries(std::string& list, const std::string& entry)
{
    // Dropping the entries and joining the rest again removes exactly one separator with
    // each: the one after it, or the one before it for the last entry.
    std::string kept;
    bool first = true;
    for (const auto& e : split(list)) {
        if (e == entry)
            continue;
        // Example: "a|b|c" without "b" gives "a|c", and "b|b" gives "".
        if (!first)
            kept += '|';
        kept += e;
        first = false;
    }
    list = kept;
}

void RemoveAll(std::string& text, const std::string& what)
{
    if (what.empty())
        return;
    // The search resumes at the erase position, so no following text is skipped: "x|x" without "x"
    // gives "|".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

std::string FirstCharacters(const std::string& text, std::size_t count)
{
    std::size_t i = 0;
    for (std::size_t chars = 0; i < text.size() && chars < count; ++chars) {
        ++i;
        // Example: in "中a" the lead byte and its two continuation bytes form one character, so a
        // count of 1 gives "中".
        while (i < text.size() && isContinuation(static_cast<unsigned char>(text[i])))
            ++i;
    }
    return text.substr(0, i);
}

std::size_t CharacterCount(const std::string& text)
{
    std::size_t n = 0;
    for (unsigned char c : text)
        if (!isContinuation(c))
            ++n;
    return n;
}

} // namespace WatchList
