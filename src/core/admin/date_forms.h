#pragma once
// Stored dates in one form. The date filters compare the bare columns with
// ranges of "yyyy-mm-dd" texts (so that their indexes serve them); dates that
// an older release wrote in other forms ("2024/3/5", "2024-3-5 8:30:00") are
// rewritten once into "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss". The run is
// remembered in xt_accountset (typeflag 1, cfgkey "isodates") and not repeated.

#include "core/db/database.h"

#include <QString>

// The columns rewritten: receipt and voiding dates, operation-log dates.
struct DateColumn {
    const char* table;
    const char* column;
};
inline constexpr DateColumn kFilteredDateColumns[] = {
    {"ss_sale", "billdate"}, {"ss_sale", "zfdate"}, {"xt_log", "opdate"}};

// Rewrites the dates in one transaction; returns the number of rows changed,
// or -1 when it failed (logged as "U_10002"; tried again at the next start).
int NormaliseStoredDates(const Database& db);
