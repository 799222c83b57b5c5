#pragma once
// Contains-searches on names, codes, phones and addresses, answered from the
// text index of the data database where it helps (tx_gram; see
// docs/storage.md): the index gives the stored texts that contain the needle,
// the columns' own indexes the rows that hold one of them, and the like the
// search always meant decides on those rows. Exactly the rows of the like:
// "%", "_" and "\" are ordinary characters of the needle, ASCII letters match
// without case, every other character as it is.

#include <QString>
#include <QStringList>
#include <QVariantList>

class DbConnection;

// A piece of a WHERE clause with a "?" for each of values, in order.
struct BoundCondition {
    QString sql;
    QVariantList values;
    bool isEmpty() const { return sql.isEmpty(); }
};

// How many characters a sequence of the index holds: a needle up to this long
// is found in the index exactly, a longer one by its rarest part.
inline constexpr int kTextIndexSequence = 6;

// " (<narrowing> and (c1 like ? escape '\' or c2 like …))": one of columns of
// table contains needle. columns are named as the statement names them, with
// the table's alias ("a.kh_name"). The narrowing is left out when the index
// cannot help: a server, a column it does not hold, a needle whose every sequence is
// common (the like reads fewer rows then), a file without the index.
// An empty needle is a condition every row meets (" 1=1").
BoundCondition ContainsCondition(DbConnection& con, const QString& table, const QStringList& columns,
                                 const QString& needle);

// The narrowing alone (empty when the index cannot help): rows where one of
// columns holds a stored text containing needle. For searches whose own like
// is not a plain substring match, which put their like beside it.
BoundCondition TextIndexNarrowing(DbConnection& con, const QString& table, const QStringList& columns,
                                  const QString& needle);

// sql with each "?" outside quotes replaced by its value as a literal: for the
// filters that still travel as text.
QString WithValuesInline(const BoundCondition& condition);
