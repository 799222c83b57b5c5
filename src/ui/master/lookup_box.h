#pragma once
// A drop-down box whose drop-down part is a lookup frame: the text shows the
// chosen name and the tag keeps the chosen key (0 when cleared). The button at
// its right end, the Down key, F4 or Alt+Down ask for the drop-down.

#include <QLineEdit>

class LookupBox : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int tag READ tag WRITE setTag)
public:
    explicit LookupBox(QWidget* parent = nullptr);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

signals:
    void dropDownRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int tag_ = 0;
};
