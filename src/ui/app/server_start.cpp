#include "ui/app/server_start.h"

#include "core/state/password_keyring.h"
#include "ui/app/server_password_prompt.h"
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
    ServerLogin login;
    const Outcome signedIn =
        SignInToChosenServer(dataFolder, option, App().facts.dbRevision, hooks.keyring.get(), hooks.ask, login);
    if (signedIn.kind() == Outcome::Kind::NothingToDo)
        return 0;
    if (!signedIn.isOk()) {
        hooks.inform(signedIn.message());
        return 1;
    }
    App().server = login;
    return std::nullopt;
}
