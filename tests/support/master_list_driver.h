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

// Opens the edit dialog of the list (openMode 0 adds, 1 changes the current
// row) and lets drive() work on it once it has loaded; the dialog is not shown.
template <class Dialog>
void DriveEditor(MasterListWindow& list, int openMode, const std::function<void(Dialog&)>& drive)
{
    bool ran = false;
    list.beforeEdit = [&](MasterEditDialog& dialog) {
        EXPECT_TRUE(WaitUntil([&] { return !dialog.busy(); }));
        drive(dynamic_cast<Dialog&>(dialog));
        ran = true;
        return false;
    };
    if (openMode == 0)
        list.addRecord();
    else
        list.editRecord();
    list.beforeEdit = nullptr;
    EXPECT_TRUE(ran);
}

// Presses a save button and waits for the save to finish.
inline void SaveWith(MasterEditDialog& dialog, QPushButton* button)
{
    button->click();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.busy(); }));
}
