#pragma once

#include "service/StockTable.h"

#include <memory>
#include <string>

// The listed stocks of the service's own data, read for a test suite; null, with the reason in
// `error`, when they cannot be read.
inline std::unique_ptr<StockTable> LoadListedStocks(std::string& error)
{
    auto table = std::make_unique<StockTable>();
    if (!table->load(std::string(MERIDEX_SOURCE_DIR_TEXT) + "/service/data/stocks.csv", error))
        return nullptr;
    return table;
}
