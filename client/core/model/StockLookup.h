#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Lookups of the search box in the stock database (table stockname: codename, spell, code,
// name). The database is opened read-only for each lookup and closed before returning, so a
// missing file is never created. The typed text is bound as a parameter: quotes match
// literally, and so do the LIKE wildcards "%" and "_".
namespace StockLookup {

constexpr std::size_t kMaxItems = 5;

struct Result
{
    // False: the database is missing or damaged (it cannot be opened or queried).
    bool databaseSound = true;
    // " codename\n" of the first matching rows in the database's order, at most kMaxItems.
    std::vector<std::string> items;
};

// The text without any space character.
std::string RemoveSpaces(const std::string& text);

// Rows whose spell, code or name starts with the text (spaces removed; ASCII case ignored).
// An empty text lists nothing without opening the database.
Result ByPrefix(const std::string& dbPath, const std::string& text);

// Rows whose spell, code or name equals the text (spaces removed).
Result Exact(const std::string& dbPath, const std::string& text);

} // namespace StockLookup
