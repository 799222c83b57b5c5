#pragma once
// The five panels of the main window's status bar.

#include <QDate>
#include <QStringList>
#include <QWidget>

class QLabel;

// Texts of panels 0..4 for a day and the loaded state.
QStringList StatusPanelTexts(const QDate& today, const QString& appDir, const QString& operatorName,
                             const QString& rightsClass, const QString& webSite);

class StatusPanels : public QWidget {
    Q_OBJECT
public:
    explicit StatusPanels(QWidget* parent = nullptr);
    void setTexts(const QStringList& texts);
    QString text(int panel) const;

signals:
    void installFolderClicked();
    void webSiteClicked();

private:
    QLabel* panels_[5];
};
