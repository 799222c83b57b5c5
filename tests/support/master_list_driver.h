#pragma once
// Drives a master list and its edit dialog in tests: opens the list with its
// first page, and runs the dialog of "新增" / "修改" through a function
// instead of a person.

#include "support/wait_until.h"
#include "ui/master/master_edit_dialog.h"
#include "ui/master/master_list.h"

#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

template <class List>
std::unique_ptr<List> OpenMasterList()
{
    auto list = std::make_unique<List>();
    list->resize(1100, 600);
    list->start();
    EXPECT_TRUE(WaitUntil([&] { return !list->busy() && list->rows().isOpen(); }));
    return list;
}

// Runs open() on a window with a beforeEdit hook (a list, the dictionary
// window) and lets drive() work on the edit dialog it opens once the dialog
// has loaded; the dialog is not shown.
template <class Dialog, class Window>
void DriveEditor(Window& window, const std::function<void()>& open, const std::function<void(Dialog&)>& drive)
{
    bool ran = false;
    window.beforeEdit = [&](MasterEditDialog& dialog) {
        EXPECT_TRUE(WaitUntil([&] { return !dialog.busy(); }));
        drive(dynamic_cast<Dialog&>(dialog));
        ran = true;
        return false;
    };
    open();
    window.beforeEdit = nullptr;
    EXPECT_TRUE(ran);
}

// The dialog of a list's "新增" (openMode 0) or "修改" (1) of the current row.
template <class Dialog>
void DriveEditor(MasterListWindow& list, int openMode, const std::function<void(Dialog&)>& drive)
{
    DriveEditor<Dialog>(
        list, [&] { openMode == 0 ? list.addRecord() : list.editRecord(); }, drive);
}

// Presses a save button and waits for the save to finish.
inline void SaveWith(MasterEditDialog& dialog, QPushButton* button)
{
    button->click();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.busy(); }));
}
