#include "ui/app/main_window.h"

#include "core/state/app_state.h"

TFrm_Main::TFrm_Main(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Main"));
    const AppState& s = App();
    setWindowTitle(s.softName.trimmed().isEmpty() ? s.productTitle + s.versionText() : s.softName);
    setMinimumSize(835, 500);
    resize(1024, 700);
}
