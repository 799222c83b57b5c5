#pragma once
// The authority grid of the staff dialog as data: one mark per module (20
// rows) and operation (8 columns), each with its current value, its value as
// last loaded or saved, and whether the two differ.

#include "core/db/row_set.h"

#include <QString>
#include <QStringList>
#include <array>

class AuthorityMarks {
public:
    static constexpr int kModules = 20;
    static constexpr int kOperations = 8;

    // Marks the held codes as granted, current and saved; everything else refused.
    void load(const QStringList& codes);

    // module 0..19 (grid rows 1..20), operation 0..7 (grid columns 2..9).
    bool granted(int module, int operation) const;
    bool changed(int module, int operation) const;
    void toggle(int module, int operation);
    void set(int module, int operation, bool granted);
    void setAll(bool granted);
    void setModule(int module, bool granted);
    void setOperation(int operation, bool granted);
    bool anyChanged() const;

    // The code of a cell: "01" + module number (3 digits) + operation number (2 digits).
    static QString code(int module, int operation);
    // Every granted code, ascending.
    QStringList grantedCodes() const;

    // Writes the changed cells into the authority rows (column tablecode):
    // appends a row for a newly granted code the rows lack, removes the row of
    // a newly refused code; then takes the current marks as saved.
    void applyTo(RowSet& rows);

private:
    struct Cell {
        bool current = false;
        bool saved = false;
    };
    static bool valid(int module, int operation);
    std::array<std::array<Cell, kOperations>, kModules> cells_{};
};
