// The seeded simulator as a quote source: local, so it is asked at every request, on the
// service clock.
#include "service/QuoteSource.h"

namespace {

class SimulatedQuoteSource : public QuoteSource
{
public:
    explicit SimulatedQuoteSource(QuoteSimulator& simulator) : m_simulator(simulator) {}
    const char* name() const override { return "sim"; }
    std::size_t batchLimit() const override { return 100000; }
    bool remote() const override { return false; }

    SourceReply fetch(const std::vector<std::string>& keys, std::time_t now) override
    {
        SourceReply out;
        out.ok = true;
        for (const std::string& key : keys) {
            if (auto q = m_simulator.quote(key, now))
                out.quotes.push_back(std::move(*q));
            else
                out.unknown.push_back(key);
        }
        return out;
    }

private:
    QuoteSimulator& m_simulator;
};

} // namespace

std::unique_ptr<QuoteSource> MakeSimulatedSource(QuoteSimulator& simulator)
{
    return std::make_unique<SimulatedQuoteSource>(simulator);
}
