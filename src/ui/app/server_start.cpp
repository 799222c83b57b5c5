/*
 * Settles, before the login window, whether this start works on a server, and turns the sign-in
 * outcome into an exit status or leave to go on. Callbacks left empty are filled in first, so the
 * later code calls them without a check. A successful sign-in is written to the application state,
 * where the rest of the program finds it.
 */
#include "ui/app/server_start.h"

#include "core/state/password_keyring.h"
#include "core/state/server_choice.h"
#include "ui/app/server_password_prompt.h"
#include "ui/app/server_settings_dialog.h"
#include "ui/common/message_boxes.h"
#include "ui/state/app.h"

std::optional<int> StartOnChosenServer(const QString& dataFolder, const QString& option, ServerStartHooks hooks)
{
    if (!hooks.keyring)
        hooks.keyring = ServerPasswordKeyring();
    if (!hooks.ask)
        hooks.ask = [](const QString& question) { return AskServerPassword(question); };
    if (!hooks.inform)
        hooks.inform = [](const QString& text) { ShowInfo(text); };
    if (!hooks.askToChange)
        hooks.askToChange = [](const QString& text) { return AskQuestion(text); };
    if (!hooks.changeServer)
        hooks.changeServer = [](const QString& folder) {
            ServerSettingsDialog dialog(folder, App().facts.dbRevision);
            dialog.exec();
        };
    ServerLogin login;
    const Outcome signedIn =
        SignInToChosenServer(dataFolder, option, App().facts.dbRevision, hooks.keyring.get(), hooks.ask, login);
    if (signedIn.kind() == Outcome::Kind::NothingToDo)
        return 0;
    if (!signedIn.isOk()) {
        // With the option or the variable set, the refused address is not the folder file's, so
        // the reason is shown without an offer to change that file.
        const bool fromFolderFile = option.isEmpty() && qEnvironmentVariableIsEmpty("VELTRIM_DATABASE");
        if (!fromFolderFile)
            hooks.inform(signedIn.message());
        else if (hooks.askToChange(signedIn.message() + QStringLiteral("\n\n") + kChangeServerQuestion))
            hooks.changeServer(dataFolder);
        // The start ends even after a change, since the new address counts from the next start.
        return 1;
    }
    App().server = login;
    // From here on every operation of this workstation works on the server;
    // the folder keeps the error log, the print styles and the settings of
    // this workstation.
    if (!login.uri.isEmpty())
        App().database = Database(dataFolder, login, App().database.pageSize());
    return std::nullopt;
}
