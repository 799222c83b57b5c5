#pragma once
// The filter panel of both statistics windows: the two tabs of criteria, each
// with its check box, the lookups that fill the name boxes, "全勾", "全清",
// "统计", the statistic kinds and (summary only) "按年月分组统计". It only
// collects a StatisticsFilter; the windows build the condition from it.

#include "core/statistics/statistics_filter.h"

#include <QWidget>

class LookupBox;
class LookupFrame;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

struct StatisticsPanelOptions {
    int kindCount = 0;           // how many of StatisticsKinds() are offered
    bool monthSplit = false;     // show "按年月分组统计"
    QString customerColumns;     // the customer lookup's columns
};

class StatisticsFilterPanel : public QWidget {
    Q_OBJECT
public:
    StatisticsFilterPanel(const StatisticsPanelOptions& options, QWidget* parent = nullptr);

    // Every input to its opening state for this day.
    void reset(const QDate& today);
    StatisticsFilter filter() const;
    int kind() const;
    void setKind(int kind);
    bool byMonth() const;

    QCheckBox* criterionBox(StatisticsText which) const;
    QLineEdit* textInput(StatisticsText which) const;
    QCheckBox* billDateBox() const { return billDateCheck_; }
    QCheckBox* voidDateBox() const { return voidDateCheck_; }
    QCheckBox* stateBox() const { return stateCheck_; }
    QComboBox* stateChoice() const { return stateChoice_; }
    QDateEdit* dateEdit(int number) const; // 1..4 as DateTimePicker1..4
    QCheckBox* monthSplitBox() const { return monthSplit_; }
    LookupFrame* twoListLookup() const { return twoQuery_; }
    LookupFrame* oneListLookup() const { return oneQuery_; }

public slots:
    // "全勾" / "全清": every check box of both tabs.
    void setAllChecked(bool checked);

signals:
    // "统计" was pressed.
    void runRequested();

private:
    struct TextInput {
        QCheckBox* check = nullptr;
        QLineEdit* input = nullptr;
    };
    QWidget* buildFirstTab();
    QWidget* buildSecondTab();
    void addText(StatisticsText which, const char* checkName, const char* caption, const char* inputName,
                 bool lookup, QWidget* page, class QGridLayout* grid, int row, int column);
    void dropDown(LookupBox* box, StatisticsText which);
    QList<QCheckBox*> criteriaBoxes() const;

    StatisticsPanelOptions options_;
    QCheckBox* billDateCheck_ = nullptr;
    QCheckBox* voidDateCheck_ = nullptr;
    QCheckBox* stateCheck_ = nullptr;
    QComboBox* stateChoice_ = nullptr;
    QDateEdit* billFrom_ = nullptr;
    QDateEdit* billTo_ = nullptr;
    QDateEdit* voidFrom_ = nullptr;
    QDateEdit* voidTo_ = nullptr;
    QCheckBox* monthSplit_ = nullptr;
    QButtonGroup* kinds_ = nullptr;
    TextInput texts_[kStatisticsTextCount];
    LookupFrame* twoQuery_ = nullptr;
    LookupFrame* oneQuery_ = nullptr;
};
