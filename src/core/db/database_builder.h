#pragma once
// Creates an encrypted database file from schema and row scripts (SQLite text).
#include <QString>
#include <QStringList>

// Replaces any file at path; throws DbError when a script fails.
void BuildDatabase(const QString& path, const QString& password, const QStringList& scripts);
