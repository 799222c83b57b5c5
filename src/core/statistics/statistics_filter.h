#pragma once
// The filter of the statistics windows ("单据明细统计", "单据汇总统计") as a
// value: two date ranges, the receipt state and the text criteria of both
// filter tabs, each with its check box. StatisticsCondition turns it into the
// condition on the detail lines (alias a) joined with their receipts (alias b).

#include "core/db/sql_condition.h"

#include <QDate>
#include <QString>
#include <array>

// The text criteria in the order their conditions are appended.
enum class StatisticsText {
    BillCode,      // 单据编号：  b.billcode contains
    Operator,      // 开单人：    b.op_name equals
    Customer,      // 客户名称：  b.kh_name equals
    Linkman,       // 联系人：    b.linkman contains
    Phone,         // 联系电话：  b.phone contains
    Address,       // 地址：      b.adr contains
    Supervisor,    // 主管：      b.zg_name equals
    Accountant,    // 会计：      b.kj_name equals
    Payee,         // 收款人：    b.skr_name equals
    Salesman,      // 业务员：    b.ywy_name equals
    Department,    // 业务部门：  b.department_name equals
    PaymentMethod, // 收款方式：  b.skfs_name equals
    ReceiptRemark, // 收据备注：  b.m_remark contains
    GoodsCode,     // 产品编号：  a.tablecode contains
    GoodsName,     // 产品名称：  a.name contains
    LineRemark,    // 收据说明：  a.d_remark contains
};
inline constexpr int kStatisticsTextCount = 16;

// The items of "单据状态：", by index.
enum class StatisticsState { All = 0, NotVoided = 1, Voided = 2 };

struct StatisticsDateRange {
    bool checked = false;
    QDate from;
    QDate to; // the last day, included whole
};

struct StatisticsTextCriterion {
    bool checked = false;
    QString text; // ignored when empty
};

struct StatisticsFilter {
    StatisticsDateRange billDate;
    StatisticsDateRange voidDate;
    bool stateChecked = false;
    StatisticsState state = StatisticsState::All;
    std::array<StatisticsTextCriterion, kStatisticsTextCount> texts;

    StatisticsTextCriterion& text(StatisticsText which) { return texts[size_t(which)]; }
    const StatisticsTextCriterion& text(StatisticsText which) const { return texts[size_t(which)]; }
};

// What the panel shows when a window opens: receipts of this month up to
// today that are not voided; the void-date range set to the same days but
// unchecked; every text criterion unchecked.
StatisticsFilter DefaultStatisticsFilter(const QDate& today);

// One condition per checked criterion, joined with and, in the order of the
// panel: bill dates, void dates, bill code, operator, customer, contact,
// telephone, address, state, supervisor, accountant, payee, salesman,
// department, payment method, receipt remark, goods code, goods name, line
// remark (empty when nothing is checked). Every date and text is a bound
// value; texts match literally (quotes, "%", "_" and "\" included). A date
// range takes its last day whole, also for void dates, which carry the time
// of day; a range ending before it starts matches nothing.
SqlCondition StatisticsCondition(const StatisticsFilter& filter);
