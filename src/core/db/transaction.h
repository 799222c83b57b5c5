#pragma once
// The one form of a transaction on either engine's connection: work between
// begin and commit, rolled back and rethrown when it throws.

template <typename Connection, typename Work>
void RunInTransaction(Connection& connection, Work&& work)
{
    connection.begin();
    try {
        work();
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}
