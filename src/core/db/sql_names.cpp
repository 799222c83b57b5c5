/*
 * Accepts ASCII names only, so letters such as é are refused.
 */
#include "core/db/sql_names.h"

#include <algorithm>

bool IsSqlIdentifier(QStringView name)
{
    // all_of is true for an empty range, so emptiness is tested first.
    if (name.isEmpty() || name[0].isDigit())
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}
