#pragma once

#include <string>

// How alerts are held back and shown, beyond the switches of the settings dialog: one table of keys
// of Set.ini, section WarnSet, each with its one default. The defaults keep a stock quiet for eight
// hours after any alert, as always.
struct AlertOptions
{
    static constexpr int kDefaultQuietMinutes = 480;
    static constexpr int kMaxQuietMinutes = 1440;

    int nQuietMinutes = kDefaultQuietMinutes; // nQuietMinutes: 1 to 1440
    int bQuietPerCondition = 0;               // bQuietPerCondition: each kind of alert on its own
    int bLimitAlways = 0;                     // bLimitAlways: limit moves break through a quiet
    int bStackPopups = 0;                     // bStackPopups: pop-ups stack instead of covering
    // bNotifyCheck: also the desktop's notifications. The settings dialog sets it beside the
    // other ways of announcing; Save leaves it alone.
    int bNotifyCheck = 0;

    // Missing keys take their defaults; a period of 0 or less, or no number, takes the default
    // and one above a day is cut to a day.
    static AlertOptions Load(const std::string& setIni);
    // The options of the alert options dialog: all but bNotifyCheck.
    bool Save(const std::string& setIni) const;

    // The period in the quiet counter's units: it adds 10 per refresh of about ten seconds.
    int QuietLimit() const { return nQuietMinutes * 60; }
    bool operator==(const AlertOptions& o) const
    {
        return nQuietMinutes == o.nQuietMinutes && bQuietPerCondition == o.bQuietPerCondition &&
               bLimitAlways == o.bLimitAlways && bStackPopups == o.bStackPopups &&
               bNotifyCheck == o.bNotifyCheck;
    }
};
