// Every edit dialog of the master data shows a caption for each of its
// fields on the delivered layouts: a label the layout does not name keeps its
// own caption; only a field the layout hides loses its label.
#include "core/auth/authority.h"
#include "core/state/app_state.h"
#include "support/master_list_driver.h"
#include "support/test_databases.h"
#include "support/wait_until.h"
#include "ui/master/customer_list.h"
#include "ui/master/department_windows.h"
#include "ui/master/dictionary_windows.h"
#include "ui/master/goods_list.h"
#include "ui/master/master_prompts.h"
#include "ui/master/staff_list.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// The labels that would show without any text when the dialog is shown.
QStringList EmptyLabels(QDialog& dialog, const QString& shot)
{
    dialog.resize(900, 600);
    // The picture is kept for looking at by eye; no assertion depends on it.
    dialog.grab().save(QDir::tempPath() + "/" + shot + ".png");
    QStringList empty;
    // isVisibleTo tells whether a label would show once the dialog does, so labels hidden by the
    // layout are skipped even if the dialog is not on screen. Text made of blanks counts as empty,
    // a label with a pixmap does not, and LB_UpdateLog may be empty.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->isVisibleTo(&dialog) && label->text().trimmed().isEmpty() && label->pixmap().isNull()
            && label->objectName() != QLatin1String("LB_UpdateLog"))
            empty << label->objectName();
    // A label without an object name adds an empty string, so the list is still not empty and the
    // check fails.
    return empty;
}

// For windows opened without OpenMasterList. The type needs a default constructor, busy() and
// rows().
template <class Window>
std::unique_ptr<Window> OpenShown()
{
    auto window = std::make_unique<Window>();
    window->show();
    // The rows must be open as well, since a window that has not begun to load can be idle too.
    EXPECT_TRUE(WaitUntil([&] { return !window->busy() && window->rows().isOpen(); }));
    return window;
}

} // namespace

TEST(EditDialogLabels, EveryEditDialogShowsEveryLabelOnTheDeliveredLayouts)
{
    TestDatabases dbs;
    App().session.rightsClass = kAdministratorRights;
    App().session.authorityCodes.clear();
    // Information prompts are swallowed, so none can hold up the run.
    MasterPromptHandlers().info = [](const QString&) {};

    const auto check = [](const char* shot) {
        // The outer lambda binds the picture's name, the inner one does the check. Taking QDialog&
        // lets it serve every dialog type below, and comparing lists makes a failure print the
        // names of the empty labels.
        return [shot](QDialog& d) { EXPECT_EQ(EmptyLabels(d, shot), QStringList()) << shot; };
    };
    auto goods = OpenMasterList<GoodsListWindow>();
    // The lambda is wrapped in a std::function for the exact dialog type that DriveEditor is
    // given.
    DriveEditor<GoodsDialog>(*goods, [&] { goods->addRecord(); }, std::function<void(GoodsDialog&)>(check("labels_goods")));
    auto customers = OpenMasterList<CustomerListWindow>();
    DriveEditor<CustomerDialog>(*customers, [&] { customers->addRecord(); },
                                      std::function<void(CustomerDialog&)>(check("labels_customer")));
    auto staff = OpenMasterList<StaffListWindow>();
    DriveEditor<StaffDialog>(*staff, [&] { staff->addRecord(); }, std::function<void(StaffDialog&)>(check("labels_staff")));
    auto departments = OpenShown<DepartmentListWindow>();
    DriveEditor<DepartmentDialog>(*departments, [&] { departments->addEntry(); },
                                          std::function<void(DepartmentDialog&)>(check("labels_department")));
    auto dictionaries = OpenShown<DictionaryWindow>();
    DriveEditor<DictionaryEntryDialog>(*dictionaries, [&] { dictionaries->addEntry(); },
                                   std::function<void(DictionaryEntryDialog&)>(check("labels_dictionary")));
    // There is no fixture with a TearDown here, so the global handlers are reset by hand for the
    // tests that follow.
    MasterPromptHandlers() = MasterPrompts{};
}
