/*
 * Checks that IsSqlIdentifier accepts only names made of ASCII letters, digits and underscores
 * that do not start with a digit, and refuses empty, quoted, dotted or spaced ones.
 */
#include "core/db/sql_names.h"

#include <QString>
#include <gtest/gtest.h>

// Only names that cannot change what a statement does are plain.
TEST(SqlNames, PlainIdentifiersOnly)
{
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"ss_sale", true},   {"_x1", true},       {"A", true},         {"", false},
        {"1abc", false},     {"a.b", false},      {"a b", false},      {"a;drop", false},
        {"name'", false},    {"`t`", false},      {"表", false},        {"a-b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSqlIdentifier(QString::fromUtf8(c.name)), c.plain) << c.name;
}
