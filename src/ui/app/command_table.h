#pragma once
// Every command of the main window: its name (the ribbon button's objectName),
// caption, how it is guarded and how it opens its window.

#include "core/auth/authority.h"

#include <QString>
#include <QVector>

enum class CommandGuard { None, Code, Administrator };
enum class CommandKind { Tab, Modal, Action };

struct Command {
    QString name;      // B_B_BaseList ...
    QString caption;   // 系统字典 ...; for tab windows also the window caption
    CommandGuard guard = CommandGuard::None;
    AuthModule module = AuthModule::Dictionaries;
    AuthOp operation = AuthOp::Browse;
    CommandKind kind = CommandKind::Action;
};

const QVector<Command>& MainCommands();
const Command* FindCommandByName(const QString& name);
const Command* FindCommandByCaption(const QString& caption);

// Ok when the operator may run the command, else refused with the refusal text.
Outcome CheckCommand(const Command& command, const OperatorRights& rights);

// The ribbon: tab captions, each with groups of command names, in order.
struct RibbonTab {
    QString caption;
    QVector<QStringList> groups;
};
const QVector<RibbonTab>& RibbonLayout();
// The application menu "系统": command names, empty for a separator.
const QStringList& ApplicationMenuLayout();
