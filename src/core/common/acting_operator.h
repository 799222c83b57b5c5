#pragma once
// Who does an operation: the logged-in operator as the user-interface thread
// saw him when the work began. A value, so work on another thread keeps its own.

#include <QString>

struct ActingOperator {
    int id = 0;
    QString name;
    QString department;
};
