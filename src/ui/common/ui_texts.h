/*
 * Holds the shared messages as inline constants, so the source files that include them use one
 * object of each.
 */
#pragma once
#include "ui/common/ui_texts.h"
// The texts the wait window and empty grids show, the same in every window.
#include "ui/common/ui_texts.h"

#include "ui/common/ui_texts.h"
#include <QString>
#include "ui/common/ui_texts.h"

#include "ui/common/ui_texts.h"
// The WaitWindow constructor has this wording as a literal of its own, so a change here does not
// reach it.
inline const QString kLoadingText = QStringLiteral("正在加载数据，请稍候......");
#include "ui/common/ui_texts.h"
inline const QString kSavingText = QStringLiteral("正在保存数据，请稍候......");
#include "ui/common/ui_texts.h"
inline const QString kDeletingText = QStringLiteral("正在删除数据，请稍候......");
#include "ui/common/ui_texts.h"
inline const QString kGridConfigText = QStringLiteral("正在配置表格，请稍候......");
#include "ui/common/ui_texts.h"
inline const QString kBackupText = QStringLiteral("正在备份数据，请稍候......");
#include "ui/common/ui_texts.h"
// StoredDataWatcher falls back on this when StorageFaultText returns no text for the exception.
inline const QString kLoadFailedText = QStringLiteral("加载数据失败！详细信息请查看错误日志。");
inline const QString kNoDataText = QStringLiteral("提示：当前没有可显示的数据！");
#include "ui/common/ui_texts.h"
