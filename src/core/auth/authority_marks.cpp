/*
 * Holds the authority grid in memory and tracks which cells differ from their saved state. Loading
 * sets both values of a cell from the held codes, the setters change only the current one, and
 * applyTo carries the differences into a row set and then makes them the saved state. Cells are
 * addressed by grid index while codes carry module and operation numbers, so code and load
 * translate between the two through the authority tables.
 */
#include "core/auth/authority_marks.h"

#include "core/auth/authority.h"

bool AuthorityMarks::valid(int module, int operation)
{
    return module >= 0 && module < kModules && operation >= 0 && operation < kOperations;
}

// Row 7 and column 0 are module 8 and operation 2, so the code is "0100802". An index outside the
// tables makes at throw std::out_of_range.
QString AuthorityMarks::code(int module, int operation)
{
    return AuthorityCode(int(AuthorityModules().at(module).module), int(AuthorityOperations().at(operation).operation));
}

void AuthorityMarks::load(const QStringList& codes)
{
    cells_ = {};
    for (const QString& text : codes) {
        const std::optional<AuthorityCodeParts> parts = SplitAuthorityCode(text);
        // Malformed codes are skipped; a well-formed one whose module or operation is not in the
        // tables marks no cell.
        if (!parts)
            continue;
        for (int m = 0; m < kModules; ++m) {
            if (int(AuthorityModules().at(m).module) != parts->module)
                continue;
            for (int o = 0; o < kOperations; ++o)
                if (int(AuthorityOperations().at(o).operation) == parts->operation)
                    cells_[m][o] = {true, true};
        }
    }
}

bool AuthorityMarks::granted(int module, int operation) const
{
    return valid(module, operation) && cells_[module][operation].current;
}

// Toggling a cell twice makes it unchanged again, because only the saved value counts.
bool AuthorityMarks::changed(int module, int operation) const
{
    return valid(module, operation) && cells_[module][operation].current != cells_[module][operation].saved;
}

void AuthorityMarks::toggle(int module, int operation)
{
    if (valid(module, operation))
        set(module, operation, !cells_[module][operation].current);
}

void AuthorityMarks::set(int module, int operation, bool granted)
{
    if (valid(module, operation))
        cells_[module][operation].current = granted;
}

void AuthorityMarks::setAll(bool granted)
{
    for (int m = 0; m < kModules; ++m)
        setModule(m, granted);
}

void AuthorityMarks::setModule(int module, bool granted)
{
    for (int o = 0; o < kOperations; ++o)
        set(module, o, granted);
}

void AuthorityMarks::setOperation(int operation, bool granted)
{
    for (int m = 0; m < kModules; ++m)
        set(m, operation, granted);
}

bool AuthorityMarks::anyChanged() const
{
    for (int m = 0; m < kModules; ++m)
        for (int o = 0; o < kOperations; ++o)
            if (changed(m, o))
                return true;
    return false;
}

QStringList AuthorityMarks::grantedCodes() const
{
    QStringList codes;
    for (int m = 0; m < kModules; ++m)
        for (int o = 0; o < kOperations; ++o)
            if (cells_[m][o].current)
                codes << code(m, o);
    // The codes are equally long, so text order is also number order.
    codes.sort();
    return codes;
}

void AuthorityMarks::applyTo(RowSet& rows)
{
    // Searched anew for each changed cell, because removing a row shifts the indices of those
    // after it.
    const auto rowOf = [&rows](const QString& code) {
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.text(r, QStringLiteral("tablecode")) == code)
                return r;
        return -1;
    };
    for (int m = 0; m < kModules; ++m) {
        for (int o = 0; o < kOperations; ++o) {
            Cell& cell = cells_[m][o];
            if (cell.current == cell.saved)
                continue;
            const QString c = code(m, o);
            // The row set may already agree with the mark; then no second row is added and nothing
            // is removed.
            const int row = rowOf(c);
            if (cell.current && row < 0)
                rows.setValue(rows.appendRow(), QStringLiteral("tablecode"), c);
            else if (!cell.current && row >= 0)
                rows.removeRow(row);
            cell.saved = cell.current;
        }
    }
}
