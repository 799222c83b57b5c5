#pragma once
// "关于我们...": product name, version label and how to reach the maker.

#include <QDialog>

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    // "V" + version + "(Build" + build + ")" + "[A" + database revision + "-S" + program revision + "]".
    static QString VersionLabel();

public slots:
    // A click on the web address: copies it to the clipboard and opens it in the browser.
    void openWebSite();
};
